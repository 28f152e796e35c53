// Where a walk through the cache's operations gets its choices: a seeded generator in the random test,
// the input's bytes in the fuzz target.
#pragma once

class ChoiceSource
{
public:
    virtual ~ChoiceSource() = default;

    // A value in [0, n); n is at least 1.
    virtual int Below(int n) = 0;
};
