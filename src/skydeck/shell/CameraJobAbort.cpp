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
    bool anyBusy = false;
    for (const Job& job : order) anyBusy = anyBusy || (job.busy && job.busy());
    if (!anyBusy) return 0;
    // Nothing goes on behind the question: a series takes no further frame until it is answered.
    struct Hold {
        const std::function<void(int)>& hold;
        explicit Hold(const std::function<void(int)>& h) : hold(h) { if (hold) hold(1); }
        ~Hold() { if (hold) hold(0); }
    } held(jobs.hold);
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
