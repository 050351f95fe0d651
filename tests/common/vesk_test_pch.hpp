#pragma once
// Precompiled for every unit-test program: the test framework and the
// standard headers most test files use. Parsing these took about half of the
// compile time of a typical test file. Only headers that change with the
// system compiler belong here; the program's own headers would rebuild the
// precompiled header on every edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
