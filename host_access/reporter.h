// How the plug-in tells its user what happens: the memory alert, warnings about a picture that is written all the same and the
// progress of long work reach the dialog through the
// functions the entry installs at start. With none installed (a test of a
// lower folder, a tool) they go to standard error.
#pragma once

#include <cstdint>

struct Data;

struct Reporter {
    void (*memoryAlert)() = nullptr;
    void (*warning)(const char* text) = nullptr;       // one line, zero-terminated UTF-8
    void (*progress)(double fraction) = nullptr;       // 0 to 1
    void (*cancelling)() = nullptr;                    // the user asked to stop
};

// Installs `reporter` (kept by address; null: none). Main thread.
void InstallReporter(const Reporter* reporter);
const Reporter* InstalledReporter();

void ReportMemoryAlert();
// Something the user should know about a render that goes on (a net drawn
// with seams that have no glue tab). Standard error says "Vornesk 2: " first.
void ReportWarning(const char* text);
void ReportProgress(double fraction);
void ReportCancelling();

// Long work in steps (a gallery's cells, an export's layers): the renders
// of step `index` of `count` report their progress as that step's share of
// the whole, within the step around it when there is one (Data's outer
// step, which the task engine reads). Answers the step around it, which
// LeaveProgressStep puts back once the step is done.
struct ProgressStep {
    int64_t index = 0;
    int64_t count = 0;
};
ProgressStep EnterProgressStep(Data* data, int64_t index, int64_t count);
void LeaveProgressStep(Data* data, ProgressStep outer);
