// The windows that open every run and close the install road.
#pragma once

void showSplash();
void showFarewell();
