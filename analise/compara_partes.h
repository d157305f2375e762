// `susp compare --shard I/N --part FILE`: a share of the seeds as a part file, and the merge of
// such parts back into the result one process would have had.
#pragma once

#include <string>
#include <vector>

#include "analise/compara.h"
#include "analise/lotes.h"

// The part of a share run by CMP_Executa (tPedido.lPosIni .. lPosFim): every unit's figures,
// and, in the share that holds the first seed, each config's rows of that ground.
LOT_PARTE CMP_Parte(const CMP_PEDIDO& tPedido, const CMP_RESULTADO& tRes, const LOT_FATIA& f,
                    const std::string& sComando);

// The request and the whole result from parts that LOT_ConfereJuntas accepts (it is called
// here): as CMP_Executa gives them for the same options in one process. false with the reason
// in sErro.
bool CMP_Junta(const std::vector<LOT_PARTE>& vtPartes, CMP_PEDIDO& tPedido, CMP_RESULTADO& tRes,
               std::string& sErro);

// Runs share f.iI of f.iN of the seeds of tPedido (its lPosIni, lPosFim and bSeries set here)
// and writes the part to f.pvtcParte. 0 done; 1 failure (message printed).
int CMP_RodaFatia(CMP_PEDIDO& tPedido, const LOT_FATIA& f, const RODAS& tRodas,
                  const std::string& sComando);
