/*
 * Decides by file modification times whether the executable or its libraries need replacing, and
 * hands the work to a separate updater process; nothing is copied here. VerificaVersaoArquivos
 * checks the start flag and the update folder, then asks ArgumentosAtualizador for a command line,
 * which in turn collects the outdated libraries. An empty argument list means nothing is to be
 * done; any other list goes to IniciaAtualizador. A successful start is remembered for the rest of
 * the run, so later checks end at once.
 */
#include "core/context/uAtualizacao.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"

namespace {

bool updaterIniciado = false;

const QString kNomeAtualizador = QStringLiteral("QORUpd.exe");

// File dates compared in whole seconds, as the copies keep them.
qint64 DataArquivo(const QFileInfo& arquivo) {
    return arquivo.lastModified().toSecsSinceEpoch();
}

// Libraries of the update folder that the executable's folder lacks or holds in an older copy.
QStringList BibliotecasDesatualizadas(const QString& pastaAtualizacao, const QString& pastaExecutavel) {
    QStringList lista;
    for (const QString& nome : BibliotecasAtualizaveis()) {
        const QFileInfo nova(ConfigAplicacao::ArquivoNaPasta(pastaAtualizacao, nome));
        // A library absent from the update folder is skipped, so that folder need only hold the
        // files to be distributed.
        if (!nova.isFile()) {
            continue;
        }
        const QFileInfo local(ConfigAplicacao::ArquivoNaPasta(pastaExecutavel, nome));
        // The comparison is strict: equal dates or a newer local file leave the library alone.
        // Copies changed at 1000.2 s and 1000.9 s both count as 1000 and are equal.
        if (!local.exists() || DataArquivo(local) < DataArquivo(nova)) {
            lista.append(nome);
        }
    }
    return lista;
}

// The updater lies beside the executable; only a real executable file there is started, with an
// argument list and no shell in between.
bool IniciaAtualizador(const QString& pastaExecutavel, const QStringList& argumentos, bool silencioso) {
    const QFileInfo atualizador(ConfigAplicacao::ArquivoNaPasta(pastaExecutavel, kNomeAtualizador));
    // The checks run left to right, so no process is started unless both file tests pass. The
    // detached updater outlives this program and gets the executable's folder as its working
    // directory.
    if (atualizador.isFile() && atualizador.isExecutable() &&
        QProcess::startDetached(atualizador.absoluteFilePath(), argumentos, pastaExecutavel)) {
        return true;
    }
    if (!silencioso) {
        ExibeMensagem(QStringLiteral("[Erro 2099] Não foi possível realizar a atualização do Vorn DMS.\r\n"
                                     "Arquivo QORUpd.exe não encontrado."),
                      mtError, {mbOK});
    }
    return false;
}

}  // namespace

const QStringList& BibliotecasAtualizaveis() {
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QStringList nomes = {
        QStringLiteral("borlndmm.dll"),
        QStringLiteral("RAVuvev01.dll"),
        QStringLiteral("KVFuncoes01.dll"),
        QStringLiteral("KVIntegracaoContabil01.dll"),
        QStringLiteral("ZURuvar01.dll"),
        QStringLiteral("KVCompacta.dll"),
        QStringLiteral("KVContabilidade01.dll"),
        QStringLiteral("Skins.dll"),
        QStringLiteral("VIVarevovEdivad01.dll"),
        QStringLiteral("KVIXmlVW.dll"),
        QStringLiteral("KVZIdadid.dll"),
        QStringLiteral("KVClientes01.dll"),
        QStringLiteral("KVCRM01.dll"),
        QStringLiteral("KVFaturamento01.dll"),
        QStringLiteral("KVFinanceiro01.dll"),
        QStringLiteral("KVPecas01.dll"),
        QStringLiteral("KVFuncoesSalesForceChrysler01.dll"),
        QStringLiteral("KVCrypto01.dll"),
        QStringLiteral("KVVeiculoCompartilhado01.dll"),
        QStringLiteral("VornPPSO.dll"),
        QStringLiteral("VIRedad02.dll"),
        QStringLiteral("VornLeadsVW.dll"),
        QStringLiteral("VornMirdanMobile.dll"),
    };
    return nomes;
}

QStringList ArgumentosAtualizador(const QString& pastaAtualizacao, const QString& executavel, bool forcado,
                                  bool silencioso) {
    const QFileInfo programa(executavel);
    const QStringList bibliotecas = BibliotecasDesatualizadas(pastaAtualizacao, programa.absolutePath());
    // With borlndmm.dll and Skins.dll outdated this gives "DLLS_ESTATICAS=borlndmm.dll:Skins.dll".
    // With none it is the bare prefix, hence the isEmpty tests before each use.
    const QString listaBibliotecas = QStringLiteral("DLLS_ESTATICAS=") + bibliotecas.join(QLatin1Char(':'));

    const QFileInfo copia(ConfigAplicacao::ArquivoNaPasta(pastaAtualizacao, programa.fileName()));
    // Forcing lifts only the date test; the copy must still exist as a file.
    if (copia.isFile() && (DataArquivo(copia) > DataArquivo(programa) || forcado)) {
        QStringList argumentos = {copia.filePath(), executavel};
        if (!bibliotecas.isEmpty()) {
            argumentos.append(listaBibliotecas);
        }
        if (silencioso) {
            argumentos.append(QStringLiteral("EAgenda"));
        }
        return argumentos;
    }
    // Reached when the executable itself stays. The first argument is then the folder instead of a
    // file, and "DLL" stands third.
    if (!bibliotecas.isEmpty()) {
        return {pastaAtualizacao, executavel, QStringLiteral("DLL"), listaBibliotecas};
    }
    return {};
}

bool VerificaVersaoArquivos(const QString& pastaAtualizacao, const QString& executavel, bool forcado,
                            bool silencioso) {
    // Tested before the folder, so a repeated call shows no message and starts no second updater,
    // whatever its arguments.
    if (updaterIniciado) {
        return true;
    }
    if (!QFileInfo(pastaAtualizacao).isDir()) {
        if (!silencioso) {
            ExibeMensagem(
                QStringLiteral("Não foi possível localizar o diretório configurado para verificar se há "
                               "nova versão do Vorn DMS.\r\nConfigure-o para poder utilizar o sistema."),
                mtConfirmation, {mbOK});
        }
        return false;
    }
    const QStringList argumentos = ArgumentosAtualizador(pastaAtualizacao, executavel, forcado, silencioso);
    if (argumentos.isEmpty()) {
        return false;
    }
    const bool resultado = IniciaAtualizador(QFileInfo(executavel).absolutePath(), argumentos, silencioso);
    // Only a real start counts: a failed one must not make later checks claim an update runs.
    updaterIniciado = resultado;
    return resultado;
}
