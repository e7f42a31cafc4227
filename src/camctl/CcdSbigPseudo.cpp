// SBIG camera: moving the pseudo guide star that the worker may hand over. The star class is built in
// this library beside the camera classes; until its header is there, relays and tilts move nothing.
#include "CcdSbig.h"

#if __has_include("PseudoStar.h")
#include "PseudoStar.h"

void CCcdSbig::MovePseudoStar(double dx, double dy)
{
    if (m_pPseudoStar) m_pPseudoStar->Move(dx, dy);
}

void CCcdSbig::ReloadPseudoStar()
{
    if (m_pPseudoStar) m_pPseudoStar->Reload();
}
#else
void CCcdSbig::MovePseudoStar(double, double) {}

void CCcdSbig::ReloadPseudoStar() {}
#endif
