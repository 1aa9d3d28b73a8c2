// The service fixture lives with the other fixtures.
#pragma once

#include "tests/support/devserver_fixture.hpp"
