#pragma once
// Random tests that replay: the seed is printed, and KALTO_TEST_SEED=<seed>
// runs the same steps again on any machine. KALTO_TEST_STEPS=<n> runs longer
// (or shorter) than the fixed number of steps a test takes by default.

#include <QRandomGenerator>
#include <QString>

// The seed for this run: KALTO_TEST_SEED when set, else a fresh one. name is
// printed with it.
inline quint32 testSeed(const char *name)
{
    bool ok = false;
    const quint32 given = qEnvironmentVariable("KALTO_TEST_SEED").toUInt(&ok);
    const quint32 seed = ok ? given : QRandomGenerator::system()->generate();
    qInfo("%s: seed %u (KALTO_TEST_SEED=%u replays it)", name, seed, seed);
    return seed;
}

// The number of steps: KALTO_TEST_STEPS when set to a positive number, else steps.
inline int testSteps(int steps)
{
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("KALTO_TEST_STEPS", &ok);
    return ok && given > 0 ? given : steps;
}
