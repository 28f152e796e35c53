// --list-effects: every effect of the plug-in folder (or those named with --effects) with its
// parameters, each with its type, default and range, as the effect describes them.
#pragma once

#include "EffectChain.h"

#include <string>

// sOrigin says where the effects were found ("in <folder>").
void PrintEffectList(const EffectChain& chain, const std::string& sOrigin);
