#pragma once
// The tests that play or record through a real sound server run against the private PulseAudio
// server the test script starts; without it they all skip with this one message.
#include <QtGlobal>
#include <gtest/gtest.h>

#define TRESSEL_SKIP_WITHOUT_SOUND_SERVER()                                                   \
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))                                          \
    GTEST_SKIP() << "needs the test script's PulseAudio server (scripts/test.sh starts one)"
