#pragma once

// The cores this process may run on: its CPU affinity where the system
// tells it (a process pinned to some cores, a container's quota of them),
// else every core. Work split over threads is split by this.
namespace Cores {

int usable();

}
