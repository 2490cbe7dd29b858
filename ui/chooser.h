// Two buttons on the last inner row of a window; Left/Right move, Enter picks.
#pragma once

#include <string_view>

struct Window;

int chooseButton(Window& window, std::string_view firstLabel, std::string_view secondLabel,
                 int buttonColour);
void selectFirstButton(Window& window, std::string_view firstLabel, std::string_view secondLabel,
                       int buttonColour);
void selectSecondButton(Window& window, std::string_view firstLabel, std::string_view secondLabel,
                        int buttonColour);
