#include "comm_fixture.h"
