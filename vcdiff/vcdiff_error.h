#pragma once
// The exception of the delta decoder: the delta is damaged or uses a feature
// that the decoder does not support. The message says why.

#include "core/exceptions.h"

QD_DECLARE_EXCEPTION(EVcdiffError, Exception);
