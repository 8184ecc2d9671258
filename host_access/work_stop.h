// Whether the work under way (a render, an export, a gallery) is to stop.
// Everything that may stop it is asked: the host's abort test (Ctrl-C at
// the command line's host), and, while the dialog runs work under its
// progress, that progress (its Cancel or Escape). The renders ask between
// tiles, the writers between layers, rows and files, the galleries between
// cells.
//
// A host may answer its abort test true only once for one press of the
// user, as a key press is one event: a true answer is kept until the work
// ends. Any thread may ask.
#pragma once

// True once anything asked the work under way to stop.
bool WorkStopAsked();

// The work under way has ended (or a new invocation begins): the next
// work asks afresh.
void ForgetWorkStop();

// While set, WorkStopAsked asks test too, telling it whether the work is
// asked to stop already: the dialog's progress, which then says so, serves
// its window when asked on the main thread, and answers its own Cancel.
// Null ends it.
void SetWorkStopTest(bool (*test)(bool stopAsked));
