#include "foundation/ui/ug_data_source.h"

int CUGDataSource::SetCell(int, long, CUGCell*) { return kUgNa; }
