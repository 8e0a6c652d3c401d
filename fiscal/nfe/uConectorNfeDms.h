#pragma once
// The program's side of the NF-e connector library libVornDmsNfeCon.so: bound by name at the
// first call and kept; each call answers the library's reply text. A missing library or export and
// a call the library refuses raise ELibraryError with the reason, which the command objects turn
// into their error reply.

#include <QString>

// What every authority call carries: the head and the certificate of the command object.
struct TChamadaConector {
    QString Versao;
    QString TipoServico;
    QString UrlWebService;
    int Ambiente = 0;
    int CodigoUF = 0;
    QString SerialCertificado;
    QString PathCertificado;
    QString PasswordCertificado;
};

struct TVendaConector {
    QString UrlServico, ChaveRequisicao, Estabelecimento, SerialPos, Cnpj;
    double IcmsBase = 0, ValorTotalVenda = 0;
    QString HabilitarMultiplosPagamentos, HabilitarControleAntiFraude, CodigoMoeda, EmitirCupomNFCE, OrigemPagamento;
};

namespace ConectorNfe {

QString AcessoInternet(const QString& TipoUtilizacao, const QString& UrlIntegracao);
QString ConsultaNfe(const TChamadaConector& chamada, const QString& UrlConsultaNfe, const QString& ChaveNfe);
QString EventoNfe(const TChamadaConector& chamada, const QString& UrlEvento, const QString& Evento);
QString InutilizaNfe(const TChamadaConector& chamada, const QString& urlInutilizacao, const QString& InfInut);
QString ConsultaStatus(const TChamadaConector& chamada, const QString& UrlConsultaServico);
QString DistribuicaoNFe(const TChamadaConector& chamada, int ultNSU, const QString& Cnpj, const QString& Url);
QString DistribuicaoCTe(const TChamadaConector& chamada, int ultNSU, const QString& Cnpj, const QString& Url);
QString DistribuicaoSkarn(int SkarnEmpresa, int SkarnRevenda, const QString& UrlWebService, const QString& TipoServico,
                          const QString& Cnpj, const QString& SkarnCorpoJson);
// IdPagamento and IdReferenciaClient are in-out: replaced only by what the middleware answers.
QString IniciaVendaKelbSat(const TVendaConector& venda, QString& IdPagamento, QString& IdReferenciaClient);
// Retorno is in-out: replaced by the middleware's answer.
QString ConciliarCFeMFE(const QString& UrlGetConciliacao, const QString& Chave, QString& Retorno);

}  // namespace ConectorNfe
