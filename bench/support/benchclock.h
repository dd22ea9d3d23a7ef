#pragma once
// Times as the benchmarks print them.

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace benchclock {

inline double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace benchclock
