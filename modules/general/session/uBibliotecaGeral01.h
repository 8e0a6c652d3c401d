#pragma once
// The general server module's door to the sibling library RAVuvev01 (counters, clock, mail, tax
// look-ups, after-sales contacts): loaded from the program's folder when the module starts, kept while the
// module lives. Failures of a working export come back as exceptions with the library's text.

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "siblings/SiblingAbi.h"

class TAplicacao;
class TJSONCallback;
class TSQLConnection;

// An error a sibling library reported, with its text.
class EBibliotecaGeral : public Exception {
public:
    using Exception::Exception;
};

class TSiblingLibrary;
class TSiblingText;

// Raises EBibliotecaGeral with the library's error text when a working export answered 0.
void ConfereBiblioteca(int resultado, const TSiblingText& erro);

// The message callback a library is handed: passes "kind#$#text" to the TJSONCallback in contexto.
int32_t RepassaMensagem(void* contexto, SBTextoIn mensagem);

// A sibling library with the session life cycle of the module's libraries: the exports
// DLL_Inicializa<Nome>, DLL_Versao<Nome>, DLL_AtualizaTAplicacao<Nome> and DLL_Finaliza<Nome>.
class TBibliotecaSessao {
public:
    bool Inicializa(const QString& versaoBD, int sessionId);
    QString Versao();
    void AtualizaTAplicacao(TAplicacao* aplicacao, TSQLConnection* conexao, int sessionId);
    void Finaliza(int sessionId);

protected:
    // Loads lib<biblioteca>.so; raises ELibraryError when it is missing.
    TBibliotecaSessao(const QString& biblioteca, const char* nomeExports);
    ~TBibliotecaSessao();

    std::unique_ptr<TSiblingLibrary> biblioteca_;

private:
    QByteArray NomeExport(const char* acao) const;

    QByteArray nomeExports_;
    // Handed over before each call of the module: found in the library once.
    void (*atualiza_)(void*, void*, int32_t) = nullptr;
};

class TRAVuvev01 : public TBibliotecaSessao {
public:
    // Loads libRAVuvev01.so; raises ELibraryError when it is missing.
    TRAVuvev01();

    qint64 BuscaProximoNumero(int empresa, int revenda, const QString& tabela, const QString& campo,
                              TJSONCallback* mensagem, int incremento, const QString& bancoDados,
                              int versaoSQLServer, int sessionId);
    qint64 BuscaProximoNumeroTran(TSQLConnection* conexao, int empresa, int revenda, const QString& tabela,
                                  const QString& campo, int incremento, const QString& bancoDados,
                                  int versaoSQLServer, int sessionId);
    TDateTime DataHoraBD(bool dataBanco, bool fusoHorario, int sessionId);
    void GravaMensagem(int usuarioOrigem, int usuarioDestino, const QString& assunto, const QString& mensagem,
                       int sessionId);
    double CalculaCustoReposicao(int empresa, int revenda, int codigoInterno);
    int RetornaCFO(int empresa, int revenda, const QString& uf, const QString& tipoTransacao, int cliente,
                   int tributacao, const QString& tipoItem, const QString& ufForaMunicipio,
                   const QString& ncm, int indicadorPresenca, const QString& endClienteEmissaoNF,
                   int sessionId);
    int RetornaCodTributacao(int empresa, int revenda, const QString& tipoTransacao, int codTributacao,
                             QString& codigoBeneficioFiscal, int codCliente, const QString& ncm,
                             int indicadorPresenca, int sessionId);
    // Brackets the import of one invoice (see DLL_NotaGeral01).
    void Nota(bool emCurso, int sessionId);
    // Brackets a batch run of invoices (see DLL_LoteGeral01).
    void Lote(bool emCurso, int sessionId);
    int PegaCodTributacaoPeca(int itemEstoque, const QString& entradaSaida, double& basePis,
                              double& baseCofins, int sessionId);
    void CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro,
                                double PValor_Item, bool PEstPecas_St, const QString& PEntradaSaida,
                                const QString& PCalculaPisCofins, double PPctPis, double PPctCofins,
                                double PPercentPis, double PPercentCofins, double& PBaseICMS,
                                double& PAliqICMS, double& PValorICMS, double& PIsento, double& POutros,
                                double& PBaseICMSRet, double& PValorICMSRet, double& PBaseICMS_Outros,
                                double& PAliqICMS_Outros, double& PValorICMS_Outros, double& PBasePis,
                                double& PValorPis, double& PBaseCofins, double& PValorCofins, int sessionId);
    void GravaContatoPosVenda(int empresa, int revenda, int cliente, qint64 contato, int usuario,
                              const QString& tipo, const QString& banco, const QString& tipoServicoOS,
                              const QString& tipoVeiculo, const QString& chassi, int sessionId);

private:
    // Drawn several times for each invoice imported: found in the library once, with the freeing
    // of its error text and the bracket of each invoice.
    int32_t (*buscaTran_)(int64_t*, SBTexto*, void*, int32_t, int32_t, SBTextoIn, SBTextoIn, int32_t,
                          SBTextoIn, int32_t, int32_t) = nullptr;
    void (*libera_)(SBTexto*) = nullptr;
    void (*nota_)(int32_t, int32_t) = nullptr;
};
