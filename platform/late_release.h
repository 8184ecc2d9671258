// Work on files that a program being stopped must not wait for, handed to
// a child process that shares the program's memory and outlives it.
//
// Removing a large file frees its blocks on the disk before the last close
// of it returns, and a file written and synced takes its time: about 0.6 s
// for 1.5 GB, longer on a busy machine. A large file is opened before its
// name is removed, so that the removal takes the name only, and the last
// reference goes to a child, which frees the blocks once the program has
// ended.
//
// A sync can wait seconds on a busy disk (the journal's commit waits for
// other programs' writes), and a program cannot end while one of its threads
// is inside one: the sync is made by a child, and the program waits for it
// asking its stop.
#pragma once

// Removes the file `name` in the folder open as `at`, as unlinkat does; a
// regular file of 16 MB or more is held open first (up to 64 of them) for
// ReleaseHeldFiles. Answers unlinkat's result, errno set as it leaves it.
// Safe in a signal handler.
int RemoveFileHoldingItsBlocks(int at, const char* name);

// Hands the files held since the last call to a child process, which closes
// them, freeing their blocks, once this process has ended (or after ten
// seconds, when it goes on); where no child can be made, closes them here.
// Safe in a signal handler.
void ReleaseHeldFiles();

// fsync(fd), made by a child process while this thread asks `stopped(context)`
// every few milliseconds: 0 or fsync's error number, or ECANCELED once
// `stopped` answered (the child then finishes the sync alone). Where no child
// can be made, the sync is made here.
int SyncAskingTheStop(int fd, bool (*stopped)(const void*), const void* context);
