// The floor of a process's start: an empty C++ program, compiled and linked
// with the same options and hardening as the inspector, against which
// --version is timed.
#include <iostream>

int main() { return 0; }
