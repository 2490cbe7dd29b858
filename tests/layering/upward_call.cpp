// A unit that calls up the layers with no include, built into a library
// standing where terminal/ stands and linked as it is: it must not link.
void runMoodEditor();
void callUpward() {
    runMoodEditor();
}
