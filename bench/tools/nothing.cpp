// A program that does nothing, linked with the C++ runtime as the console tools are: the
// baseline of their start-up.
int main() { return 0; }
