/*
 * Wraps the C interface of the KVPecas01 library, which covers stock movements and item closing,
 * in methods that take Qt types. A call looks up its export by name, lends its strings as pointer
 * and length, and receives the result through a local variable. In the movement and closing calls
 * a status of 0 is raised as EBibliotecaGeral with the library's own text.
 */
#include "modules/general/uBibliotecaPecas01.h"

#include "platform/libs/SiblingLibrary.h"
#include "siblings/KVPecas01/KVPecas01.h"

namespace {

// Lends the QString's own buffer without copying, so the string must outlive the library call that
// reads it.
KVTextoIn Para(const QString& texto) {
    return KVTextoIn{reinterpret_cast<const char16_t*>(texto.utf16()), int32_t(texto.size())};
}

// Also carries the version text in Versao; the release function comes from the same library that
// fills the text.
struct TErroKV : TTextoBiblioteca<KVTexto> {
    explicit TErroKV(TSiblingLibrary& biblioteca)
        : TTextoBiblioteca<KVTexto>(biblioteca.Export<void (*)(KVTexto*)>("DLL_Libera")) {}
};

void Confere(int32_t resultado, const TErroKV& erro) {
    if (resultado == 0) {
        throw EBibliotecaGeral(erro.Texto());
    }
}

}  // namespace

TKVPecas01::TKVPecas01() : biblioteca_(TSiblingLibrary::Load(QStringLiteral("KVPecas01"))) {}
TKVPecas01::~TKVPecas01() = default;

// A status of 0 gives false here and raises nothing, in contrast to the calls that go through
// Confere.
bool TKVPecas01::Inicializa(const QString& versaoBD, int sessionId) {
    auto inicializa = biblioteca_->Export<int32_t (*)(KVTextoIn, int32_t)>("DLL_InicializaPecas01");
    return inicializa(Para(versaoBD), sessionId) != 0;
}

QString TKVPecas01::Versao() {
    TErroKV versao(*biblioteca_);
    biblioteca_->Export<void (*)(KVTexto*)>("DLL_VersaoPecas01")(&versao.texto);
    return versao.Texto();
}

void TKVPecas01::AtualizaTAplicacao(TAplicacao* aplicacao, TSQLConnection* conexao, int sessionId) {
    biblioteca_->Export<void (*)(void*, void*, int32_t)>("DLL_AtualizaTAplicacaoPecas01")(aplicacao, conexao,
                                                                                          sessionId);
}

void TKVPecas01::Finaliza(int sessionId) {
    biblioteca_->Export<void (*)(int32_t)>("DLL_FinalizaPecas01")(sessionId);
}

// Runs on the caller's connection and returns the quantity the library writes back. That value
// starts at -1, which is what the caller sees if the library succeeds without setting it.
double TKVPecas01::MovimentaItemCon(TSQLConnection* conexao, int empresa, int revenda, int codigoInterno,
                                    const QString& campo, const QString& opcao, double quantidade,
                                    bool usaTransacao) {
    auto movimenta = biblioteca_->Export<decltype(&DLL_MovimentaItemCon)>("DLL_MovimentaItemCon");
    TErroKV erro(*biblioteca_);
    double quantidadeFinal = -1;
    Confere(movimenta(&quantidadeFinal, &erro.texto, conexao, empresa, revenda, codigoInterno, Para(campo),
                      Para(opcao), quantidade, usaTransacao ? 1 : 0, 0),
            erro);
    return quantidadeFinal;
}

// Two outcomes must be kept apart: a status of 0 throws, while a successful call that leaves
// lancado at 0 returns false.
bool TKVPecas01::LancaEncerramentoItem(int empresa, int revenda, int codigoInterno,
                                       TDateTime dataInicialMovimento, bool encerramento) {
    auto lanca = biblioteca_->Export<decltype(&DLL_LancaEncerramentoItem)>("DLL_LancaEncerramentoItem");
    TErroKV erro(*biblioteca_);
    int32_t lancado = 0;
    Confere(lanca(&lancado, &erro.texto, empresa, revenda, codigoInterno, dataInicialMovimento, 0,
                  encerramento ? 1 : 0),
            erro);
    return lancado != 0;
}
