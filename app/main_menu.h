// The main menu: one fixed picture and the function keys that open the editors.
#pragma once

#include "console/console.h"

// The whole-screen picture, in the layout of screenCells.
const ScreenImage& mainMenuScreen();
void runMainMenu();
