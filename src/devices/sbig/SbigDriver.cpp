/*
 * Forwards driver commands to the installed back end, or to the process's simulator while none is
 * set. The atomic pointer lets the back end be exchanged without a lock.
 */
#include "SbigDriver.h"

#include <atomic>

#include "SbigSimulator.h"

namespace {

std::atomic<CSbigDriverBackend*> g_backend{nullptr};

}  // namespace

CSbigDriverBackend* SbigInstallDriver(CSbigDriverBackend* backend) { return g_backend.exchange(backend); }

extern "C" std::int16_t SBIGUnivDrvCommand(std::int16_t command, void* parameters, void* results)
{
    CSbigDriverBackend* backend = g_backend.load();
    if (!backend) backend = &CSbigSimulator::Process();
    return backend->Command(command, parameters, results);
}
