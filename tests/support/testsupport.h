#pragma once
// Helpers shared by the Qt tests.
