#pragma once
// Copying a dataset into an in-memory client dataset.

#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"

// Replaces Destino with a new client dataset holding one field per source field (name, type,
// size) and a copy of every source row, standing on its first row. The source is read from its
// first row. Any error gives false (with a warning line) and leaves Destino empty.
bool CopiaDataSet(std::unique_ptr<TClientDataSet>& Destino, TDataSet& Origem);
