#pragma once

namespace orvane {

// Starts the application on its login window and runs the event loop.
int runApplication(int argc, char *argv[]);

} // namespace orvane
