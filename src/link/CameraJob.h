#pragma once

#include <string>

// A piece of camera work made of many exchanges (read-all, write-all, loading a settings
// file). It hears of each step before it starts and is asked between steps whether to go on,
// so a stop always falls between two exchanges, never inside one.
class CCameraJob {
public:
    virtual ~CCameraJob() = default;

    // Step `step` of `total` (counting from 1) is about to start; `what` names it.
    virtual void OnStep(int /*step*/, int /*total*/, const std::string& /*what*/) {}

    // Whether the work should stop before its next step.
    virtual bool CancelRequested() = 0;
};

// The result of a job that stopped because it was asked to. It is not an error: nothing is
// recorded in the error state and no error is shown.
inline constexpr int JOB_CANCELLED = -1000;
