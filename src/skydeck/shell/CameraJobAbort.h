// Stopping the camera's jobs after Esc: a running exposure, series and sequence are each asked about in
// that order, and each one the user agrees to stop is stopped with the transfer choice of its answer.
#pragma once

#include <functional>

#include "WinTypes.h"

// What the Esc question needs of the controller (the observation controller gives these).
struct CameraJobs {
    std::function<int()> exposureBusy, batchBusy, sequenceBusy;
    std::function<void(int transfer)> abortExposure, abortBatch, abortSequence;
    std::function<void(int hold)> hold;  // holds the jobs where they are while the user is asked
};

// The question: IDOK to stop, with *transfer telling whether the running frame is still transferred;
// anything else leaves the job running.
using AbortQuestion = std::function<INT_PTR(BOOL* transfer)>;

// Asks once for each busy job and stops those the user agrees to; the jobs are held while the questions
// are open. Returns the number of questions asked.
int AskAndAbortCameraJobs(const CameraJobs& jobs, const AbortQuestion& ask);
