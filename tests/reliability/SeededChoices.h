// Choices from a Mersenne twister, so that a seed replays a whole walk.
#pragma once

#include "ChoiceSource.h"

#include <random>

class SeededChoices : public ChoiceSource
{
public:
    explicit SeededChoices(unsigned nSeed) : m_random(nSeed) {}

    int Below(int n) override { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

private:
    std::mt19937 m_random;
};
