#pragma once
// Distribution of customer-service contacts: one contact per selected customer, routed to the
// customer's seller, the last one who served the customer or the next seller of a rotating list,
// on the first working day the seller is below the daily limit.

#include <QString>
#include <functional>

#include "modules/general/commerce/uGeralContatos.h"
#include "platform/data/DataPacket.h"

class TJSONCallback;

enum class TTipoEncaminhamento { Operador, Vendedor, Ambos };
enum class TPrioridadeEncaminhamento { UltimoUsuario, VendedorCadastroCliente };

// What the distribution screen chose.
struct TDistribuicaoContatos {
    TDataPacket pClientes;       // CLIENTE, and by origin TIPO_REVISAO_SERVICO, CHASSI, CONTATO, EMPRESA_ORIGEM, REVENDA_ORIGEM
    TDataPacket pcdsVenCliente;  // EMPRESA, REVENDA, VENDEDOR, CLIENTE
    TDataPacket pVeiculos;       // CLIENTE, CHASSI, and maybe CONTATO_REPARO_PEND, EMPRESA, REVENDA
    QString psLcOrigem;
    QString psLcChassi;
    QString pedtSelCampanha;
    QString plstVendedorCampanha;  // one seller a line
    QString psLcDescricao;
    QString pDestino;                 // "A" the sellers, "M" the user's own seller, "T" both
    QString pedtSelVendedorCampanha;  // company.branch.seller, comma separated
    QString pedtDescricaoContatoGerado;
    int piLcTipoRevisaoServico = 0;
    int piLcTipoContato = -1;
    int piLcSubTipoContato = -1;
    int piLcFormaContato = 0;
    int piLcOrigemTrafego = 0;
    int piLcAno = 0;
    int piLcMes = 0;
    int pCampanha = 0;
    bool pckbVerificarContatoAberto = false;
    bool pckbEncaminharUltimoUsuario = false;
    QString pDataInicialContato;  // date text, empty for none
    TTipoEncaminhamento TipoEncaminhamento = TTipoEncaminhamento::Operador;
    TPrioridadeEncaminhamento PrioridadeEncaminhamento = TPrioridadeEncaminhamento::UltimoUsuario;
    QString ListaDepartamentos;  // company.branch.department, comma separated
};

// Opens the contacts through Grava, customer by customer; contacts already opened stay when a
// later customer stops the distribution.
using TGravaContato = std::function<qint64(const TContatoCampanha&)>;
void DistribuiContatos(const TDistribuicaoContatos& d, TJSONCallback* cbPfMensagem, const TGravaContato& Grava);
