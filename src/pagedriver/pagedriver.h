#pragma once
// Everything the browser layer offers.

#include "pagedriver/browser_context.h"
#include "pagedriver/cookie.h"
#include "pagedriver/errors.h"
#include "pagedriver/geometry.h"
#include "pagedriver/keyboard.h"
#include "pagedriver/launch_options.h"
#include "pagedriver/locator.h"
#include "pagedriver/mouse.h"
#include "pagedriver/page.h"
#include "pagedriver/version.h"
#include "pagedriver/wait_state.h"
