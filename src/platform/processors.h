// How many processors this process may run on (its affinity mask, which containers and
// taskset narrow), at least 1.
#pragma once

int UsableProcessorCount();
