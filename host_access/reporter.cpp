/*
 * Routes the plug-in's memory alerts, warnings, progress and cancelling through an installed
 * Reporter's callbacks. Each one falls back to standard error when no reporter is installed or the
 * reporter lacks that callback. It also nests progress steps in the Data record, so inner work
 * reports its place within the outer work.
 */
#include "host_access/reporter.h"

#include <cstdio>

#include "records/data.h"

namespace {

// Not owned: the installed reporter must stay alive until it is replaced or cleared with null.
const Reporter* gReporter = nullptr;

}  // namespace

void InstallReporter(const Reporter* reporter) { gReporter = reporter; }
const Reporter* InstalledReporter() { return gReporter; }

void ReportMemoryAlert() {
    if (gReporter && gReporter->memoryAlert) return gReporter->memoryAlert();
    std::fprintf(stderr, "Can\u2019t get memory to run this plug-in.\n");
}

void ReportWarning(const char* text) {
    if (gReporter && gReporter->warning) return gReporter->warning(text);
    std::fprintf(stderr, "Vornesk 2: %s\n", text ? text : "");
}

void ReportProgress(double fraction) {
    if (gReporter && gReporter->progress) return gReporter->progress(fraction);
    // A fraction of 0.25 prints as "progress 25%".
    std::fprintf(stderr, "progress %.0f%%\n", fraction * 100.0);
}

void ReportCancelling() {
    if (gReporter && gReporter->cancelling) return gReporter->cancelling();
    std::fprintf(stderr, "cancelling\n");
}

ProgressStep EnterProgressStep(Data* data, int64_t index, int64_t count) {
    if (!data) return {};
    const ProgressStep outer{data->outerStepIndex, data->outerStepCount};
    // A count below 1 changes nothing, but the returned outer step must still be handed to
    // LeaveProgressStep.
    if (count < 1) return outer;
    if (outer.count >= 1) {
        // Nests the inner step in the outer one: step 2 of 5 outside and step 1 of 4 inside give
        // step 9 of 20.
        data->outerStepIndex = outer.index * count + index;
        data->outerStepCount = outer.count * count;
    } else {
        data->outerStepIndex = index;
        data->outerStepCount = count;
    }
    return outer;
}

void LeaveProgressStep(Data* data, ProgressStep outer) {
    if (!data) return;
    data->outerStepIndex = outer.index;
    data->outerStepCount = outer.count;
}
