// The guide history's samples: one deviation of the guide star from its reference per guide measurement,
// in arrival order, at most a maximum count per run (a full store starts a fresh run), with the scales of
// the two axes (the minimum moves in pixels) that the plot uses.
#pragma once

#include <vector>

struct CAGData {
    double dX = 0.0;  // star minus reference along the image X axis, pixels
    double dY = 0.0;  // along the image Y axis
};

class CAGDataList {
public:
    CAGDataList() = default;
    virtual ~CAGDataList() = default;

    void SetMaxCount(int count) { m_nMaxCount = count; }
    int GetMaxCount() const { return m_nMaxCount; }
    void SetScale(double scaleX, double scaleY)
    {
        m_dScaleX = scaleX;
        m_dScaleY = scaleY;
    }
    double GetScaleX() const { return m_dScaleX; }
    double GetScaleY() const { return m_dScaleY; }

    // 0 (nothing stored) while the maximum count is 0; a full store is emptied first.
    int Add(const CAGData& data);
    int GetCount() const { return static_cast<int>(m_Data.size()); }
    // An all-zero sample outside 0 .. count - 1.
    CAGData GetAt(int index) const;
    void RemoveAll() { m_Data.clear(); }

private:
    std::vector<CAGData> m_Data;
    int m_nMaxCount = 256;
    double m_dScaleX = 0.0;
    double m_dScaleY = 0.0;
};
