// SBIG camera: moving the pseudo guide star that the worker may hand over.
#include "CcdSbig.h"
#include "PseudoStar.h"

void CCcdSbig::MovePseudoStar(double dx, double dy)
{
    if (m_pPseudoStar) m_pPseudoStar->Move(dx, dy);
}

void CCcdSbig::ReloadPseudoStar()
{
    if (m_pPseudoStar) m_pPseudoStar->Reload();
}
