#include "ImgMedianComposit.h"

#include <algorithm>
#include <cmath>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_MEDIAN_COMPOSITE = 6141;
// Samples per row (columns x stored lines) worth spreading over threads in Calc. A stack runs one short
// row after another, so a thread team would be started thousands of times; on a busy machine each start
// can wait for descheduled threads, which made a 2048-row stack many times slower than the serial run.
// Store reads one line and stays serial for the same reason.
constexpr int kParallelSamples = 262144;
}  // namespace

CImgMedianComposit::CImgMedianComposit(CVelImage* target) : m_LineArray(kGrowBy, nullptr), m_pTarget(target)
{
    if (m_pTarget) m_pTarget->ShowProgressInit(1, IDS_MEDIAN_COMPOSITE, m_pTarget->GetHeight());
}

CImgMedianComposit::~CImgMedianComposit()
{
    if (m_pTarget) m_pTarget->ShowProgressEnd(nullptr);
    ClearLines();
}

void CImgMedianComposit::ClearLines()
{
    for (CLineData*& line : m_LineArray) {
        delete line;
        line = nullptr;
    }
    m_LineArray.assign(kGrowBy, nullptr);
    m_nCount = 0;
}

void CImgMedianComposit::Store(const CVelImage* image, int row, double dx, double dy, double angle)
{
    if (!m_pTarget || m_pTarget->IsEmpty() || !image) return;
    if (m_nCount >= static_cast<int>(m_LineArray.size())) m_LineArray.resize(m_LineArray.size() + kGrowBy, nullptr);
    const int width = m_pTarget->GetWidth();
    const int planes = m_pTarget->GetPlanes();
    auto line = std::make_unique<CLineData>(width * planes);
    const double radians = angle * imgop::kDegToRad;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    double* values = line->GetValues();
    int* valid = line->GetValid();
    const bool empty = image->IsEmpty() != 0;
    for (int p = 0; p < planes; ++p) {
        for (int x = 0; x < width; ++x) {
            int outside = 1;
            const float v = empty ? 0.0f : image->GetPixelGrayRaw(x, row, dx, dy, s, c, 1.0, p, 0.0f, 0, &outside);
            values[p * width + x] = v;
            valid[p * width + x] = outside ? 0 : 1;
        }
    }
    m_LineArray[static_cast<size_t>(m_nCount)] = line.release();
    ++m_nCount;
    m_nCurrentRow = row;
}

void CImgMedianComposit::Calc()
{
    if (m_pTarget && !m_pTarget->IsEmpty() && m_nCurrentRow >= 0 && m_nCurrentRow < m_pTarget->GetHeight()) {
        const int width = m_pTarget->GetWidth();
        const int planes = m_pTarget->GetPlanes();
        const int count = m_nCount;
        for (int p = 0; p < planes; ++p) {
            float* out = m_pTarget->GetRowAdr(m_nCurrentRow, p);
#pragma omp parallel if (width * count >= kParallelSamples)
            {
                std::vector<double> scratch(static_cast<size_t>(count));
#pragma omp for schedule(static)
                for (int x = 0; x < width; ++x) {
                    const int index = p * width + x;
                    int n = 0;
                    for (int i = 0; i < count; ++i) {
                        const CLineData* line = m_LineArray[static_cast<size_t>(i)];
                        if (line->GetValid()[index]) scratch[static_cast<size_t>(n++)] = line->GetValues()[index];
                    }
                    double result = 0.0;
                    if (n == 1) {
                        result = scratch[0];
                    } else if (n > 1) {
                        // The element a full ascending sort would put at n / 2.
                        std::nth_element(scratch.begin(), scratch.begin() + n / 2, scratch.begin() + n);
                        result = scratch[static_cast<size_t>(n / 2)];
                    }
                    out[x] = static_cast<float>(result);
                }
            }
        }
    }
    ClearLines();
    if (m_pTarget) m_pTarget->ShowProgress(1);
}
