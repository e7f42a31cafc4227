#include "CameraJobAbort.h"

#include "MsgBox.h"

int AskAndAbortCameraJobs(const CameraJobs& jobs, const AbortQuestion& ask)
{
    struct Job {
        const std::function<int()>& busy;
        const std::function<void(int)>& abort;
    };
    const Job order[] = {{jobs.exposureBusy, jobs.abortExposure},
                         {jobs.batchBusy, jobs.abortBatch},
                         {jobs.sequenceBusy, jobs.abortSequence}};
    int asked = 0;
    for (const Job& job : order) {
        // Each job is looked at when its turn comes: stopping one may already have ended the next.
        if (!job.busy || !job.busy()) continue;
        ++asked;
        BOOL transfer = TRUE;
        if (ask(&transfer) == IDOK && job.abort) job.abort(transfer ? 1 : 0);
    }
    return asked;
}
