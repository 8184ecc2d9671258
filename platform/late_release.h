// Removing a large file frees its blocks on the disk before the last close
// of it returns, and a file written and synced takes its time: about 0.6 s
// for 1.5 GB, longer on a busy machine. A stop that takes away a set's
// temporaries need not wait for that. A large file is opened before its name
// is removed, so that the removal takes the name only, and the last
// reference goes to a child process sharing this one's memory, which frees
// the blocks while this one ends. Safe in a signal handler.
#pragma once

// Removes the file `name` in the folder open as `at`, as unlinkat does; a
// regular file of 16 MB or more is held open first (up to 64 of them) for
// ReleaseHeldFiles. Answers unlinkat's result, errno set as it leaves it.
int RemoveFileHoldingItsBlocks(int at, const char* name);

// Hands the files held since the last call to a child process, which closes
// them, freeing their blocks, once this process has closed its own copies;
// where no child can be made, closes them here.
void ReleaseHeldFiles();
