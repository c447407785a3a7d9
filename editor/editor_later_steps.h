// Steps of the editor's modes whose work was built after the editor's core.
// Every one of them now lives in the module that owns it; nothing is left
// to declare here.
#pragma once
#include <cstdint>
