// The desktop application exactly as the program starts it, with the start-up probe linked in.
#include "gui/app.h"

int main(int argc, char** argv) { return qc::gui::run_app(argc, argv); }
