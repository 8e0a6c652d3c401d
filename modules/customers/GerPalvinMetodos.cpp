/*
 * Turns typed request models into JSON calls on the web API and the replies back into models. The
 * base address is read once, at construction, and the calls go through Requisicao, which joins it
 * to the route. Overloads that take loose values only fill a model and hand it to the overload
 * that sends it. An empty reply is not treated as an error: a query then returns a
 * default-constructed model, and a registration counts as accepted.
 */
#include "modules/customers/GerPalvinMetodos.h"

#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"

TGerPalvinMetodos::TGerPalvinMetodos() : FUrlBase(Aplicacao->APIVornDMS()) {}

QString TGerPalvinMetodos::Requisicao(const QString& rota, const QString& verbo, const QString& corpo) {
    return dmGeral->RequisicaoJSON(FUrlBase + rota, verbo, corpo, true, true);
}

// Both keys travel in the route, so empresa 3 and revenda 1 end it in ObterCadastroPalvin/3/1 and
// the body stays empty.
TPalvinConfiguracaoModel TGerPalvinMetodos::GetConfiguracaoPalvin(int PEmpresa, int PRevenda) {
    TPalvinConfiguracaoModel configuracao;
    const QString resposta =
        Requisicao(QStringLiteral("/Geral/Cadastros/CadastrosPalvin/ObterCadastroPalvin/") +
                       QString::number(PEmpresa) + QLatin1Char('/') + QString::number(PRevenda),
                   QStringLiteral("GET"), QString());
    if (!resposta.isEmpty()) {
        TLeitorJson::LeTexto(resposta, configuracao);
    }
    // Done after the parse and outside the test, so the secrets are gone whatever the reply held.
    configuracao.Senha.clear();
    configuracao.Token.clear();
    return configuracao;
}

TClientePalvinResult TGerPalvinMetodos::ConsultaClientePalvin(const TPalvinConsultaClienteRequest& PPayload) {
    TClientePalvinResult resultado;
    const QString resposta = Requisicao(QStringLiteral("/Palvin/ConsultaCliente"), QStringLiteral("POST"),
                                        QString::fromStdString(TEscritorJson::ParaJson(PPayload).dump()));
    if (!resposta.isEmpty()) {
        TLeitorJson::LeTexto(resposta, resultado);
    }
    return resultado;
}

TClientePalvinResult TGerPalvinMetodos::ConsultaClientePalvin(const QString& PCPF, int PEmpresa, int PRevenda,
                                                              int PTenantId) {
    TPalvinConsultaClienteRequest requisicao;
    requisicao.Empresa = PEmpresa;
    requisicao.Revenda = PRevenda;
    requisicao.Payload.codigoLoja = QString::number(PTenantId);
    requisicao.Payload.documentoFidelidade = PCPF;
    requisicao.Payload.consultaCompleta = true;
    requisicao.Payload.retornaFinalidadesAceite = true;
    return ConsultaClientePalvin(requisicao);
}

// A reply of nothing but blanks is handled like an empty one and does not reach the parser.
void TGerPalvinMetodos::CadastraClientePalvin(const TPalvinCadastraClienteRequestModel& PPayload) {
    const QString resposta = Requisicao(QStringLiteral("/Palvin/CadastraCliente"), QStringLiteral("POST"),
                                        QString::fromStdString(TEscritorJson::ParaJson(PPayload).dump()));
    // A reply that says the service refused the customer is no registration.
    if (!resposta.trimmed().isEmpty()) {
        TBaseResultModel retorno;
        // Acceptance is the starting value; whether the throw below happens depends on what the
        // parse leaves in Result.
        retorno.Result = true;
        TLeitorJson::LeTexto(resposta, retorno);
        if (!retorno.Result) {
            throw Exception(retorno.Message.isEmpty()
                                ? QStringLiteral("O serviço de fidelidade recusou o cadastro do cliente.")
                                : retorno.Message);
        }
    }
}

void TGerPalvinMetodos::CadastraClientePalvin(int PEmpresa, int PRevenda, int PCliente, int PCodigoLoja) {
    TPalvinCadastraClienteRequestModel modelo;
    modelo.Empresa = PEmpresa;
    modelo.Revenda = PRevenda;
    modelo.CodigoCliente = PCliente;
    modelo.CodigoLoja = QString::number(PCodigoLoja);
    CadastraClientePalvin(modelo);
}
