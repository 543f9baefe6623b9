// The outputs a headless run can be asked for, in the order they are written.
#pragma once

#include <vector>

#include "app/headless_run.h"

const std::vector<THeadlessOutput>& HeadlessOutputs();
