/*
 * Creates the printer DC and opens printer setup.
 */
#include "App.h"
#include "Print.h"
#include "VelimgApp.h"
#include "VelimgPrint.h"

BOOL CVelimgApp::CreatePrinterDC(CDC& dc)
{
    // Only probes for printer defaults; if that fails, dc stays untouched.
    AfxPrinterSettings settings;
    if (!GetPrinterDeviceDefaults(&settings)) return FALSE;
    return CWinApp::CreatePrinterDC(dc);
}

void CVelimgApp::OnFilePrinterSetup() { RunPrinterSetup(); }
