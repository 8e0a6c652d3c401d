// The exported C functions of the data-lake library: the vehicle and labour records and their post.
// No exception crosses the boundary.

#include "siblings/VornDmsDlkNFePdt/VornDmsDlkNFePdt.h"

#include <nlohmann/json.hpp>

#include "core/context/uAplicacao.h"
#include "core/net/uDataLakeEnvio.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "siblings/SiblingExports.h"

namespace {

using TJson = nlohmann::ordered_json;

// Null and blank-only columns both become an empty text, which lets callers use isEmpty to decide
// whether to leave a field out.
QString Texto(const QVariant& valor) {
    return valor.isNull() ? QString() : valor.toString().trimmed();
}

// The cast cannot check the type behind the void pointer, so the caller must really pass a
// TSQLConnection. The global Aplicacao must be set as well. The technology is compared exactly:
// "clientserver" in lower case is refused.
TSQLConnection& Conexao(void* conexao, const QString& tecnologia) {
    if (conexao == nullptr || Aplicacao == nullptr)
        throw Exception(QStringLiteral("Conexão não informada à biblioteca do data lake."));
    if (tecnologia != QLatin1String("CLIENTSERVER"))
        throw Exception(QStringLiteral("Tecnologia não suportada pela biblioteca do data lake: ") + tecnologia);
    return *static_cast<TSQLConnection*>(conexao);
}

// The row of the query, or the error naming what was not found.
std::unique_ptr<TSQLCursor> Linha(TSQLConnection& conexao, const QString& sql, const TParams& params,
                                  const QString& naoEncontrado) {
    // The cursor comes back already standing on its first row, so callers read Value directly;
    // calling Next again would move past that row.
    auto cursor = conexao.OpenCursor(sql, &params);
    if (!cursor->Next())
        throw Exception(naoEncontrado);
    return cursor;
}

// Adds the fields common to both kinds of record, then posts. The record is taken by value because
// it is extended here, and the ordered JSON type writes these fields after the ones the caller
// set.
void Posta(TSQLConnection& conexao, int empresa, int revenda, const QString& operacao, TJson registro) {
    const TParametrosDataLake parametros = BuscaParametrosDataLake(conexao, empresa, revenda);
    registro["channel"] = "offline";
    registro["division"] = "concessionárias";
    registro["domain"] = parametros.Dominio.toStdString();
    registro["storeCnpj"] = parametros.CNPJ.toStdString();
    // The factory call makes an array even for a single record. The -1 writes it without line
    // breaks or indentation, and the replace handler substitutes invalid UTF-8 bytes where dump
    // would otherwise throw.
    const QString corpo = QString::fromStdString(
        TJson::array({registro}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    EnviaJsonDataLake(EnvioDataLake(parametros, operacao, corpo));
}

// The vehicle is searched by company alone; the branch only selects the data-lake settings in
// Posta.
void EnviaVeiculo(TSQLConnection& conexao, int empresa, int revenda, const QString& veiculo) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftString, QStringLiteral("VEICULO")).SetAsString(veiculo.trimmed());
    // The left joins keep the vehicle when its model or chassis record is missing. Those columns
    // then arrive as null, and the code below decides field by field whether to send an empty text
    // or leave the key out.
    auto v = Linha(conexao,
                   QStringLiteral("select V.VEICULO, V.CHASSI, F.PLACA, M.DES_MODELO, V.NOVO_USADO, F.ANO_MODELO, "
                                  "F.ANO_FABRICACAO from VEI_VEICULO V left join VEI_MODELO M on M.EMPRESA = "
                                  "V.EMPRESA and M.MODELO = V.MODELO left join OFI_FICHA_SEGUIMENTO F on F.CHASSI = "
                                  "V.CHASSI where V.EMPRESA = :EMPRESA and V.VEICULO = :VEICULO"),
                   params, QStringLiteral("Veículo %1 não encontrado.").arg(veiculo.trimmed()));
    TJson registro;
    registro["databaseId"] = Texto(v->Value(0)).toStdString();
    registro["chassis"] = Texto(v->Value(1)).toStdString();
    if (!Texto(v->Value(2)).isEmpty())
        registro["plate"] = Texto(v->Value(2)).toStdString();
    registro["model"] = Texto(v->Value(3)).toStdString();
    // Only "N" gives "new"; a null column reads as an empty text and is therefore sent as "used".
    registro["condition"] = Texto(v->Value(4)) == QLatin1String("N") ? "new" : "used";
    // The year is left out when null, because toInt would turn it into 0 and send that as a real
    // year.
    if (!v->Value(5).isNull())
        registro["modelYear"] = v->Value(5).toInt();
    if (!v->Value(6).isNull())
        registro["manufactureYear"] = v->Value(6).toInt();
    Posta(conexao, empresa, revenda, QStringLiteral("vehicles"), std::move(registro));
}

// Follows the same path as EnviaVeiculo: one row or an error, then the record, then Posta. Here
// too the branch plays no part in the query.
void EnviaMaoDeObra(TSQLConnection& conexao, int empresa, int revenda, int servico) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftInteger, QStringLiteral("SERVICO")).SetAsInteger(servico);
    auto s = Linha(conexao,
                   QStringLiteral("select S.SERVICO, S.MAODEOBRA, MO.DES_RESUMIDA from OFI_SERVICO S left join "
                                  "OFI_MAODEOBRA MO on MO.EMPRESA = S.EMPRESA and MO.MAODEOBRA = S.MAODEOBRA "
                                  "where S.EMPRESA = :EMPRESA and S.SERVICO = :SERVICO"),
                   params, QStringLiteral("Serviço %1 não encontrado.").arg(servico));
    TJson registro;
    registro["databaseId"] = Texto(s->Value(0)).toStdString();
    registro["laborCode"] = Texto(s->Value(1)).toStdString();
    // A service whose labour row is missing is still sent, with an empty description, since the
    // join is a left one and the key is always written.
    registro["description"] = Texto(s->Value(2)).toStdString();
    Posta(conexao, empresa, revenda, QStringLiteral("labor-services"), std::move(registro));
}

}  // namespace

extern "C" {

void DLL_Libera(SBTexto* texto) {
    SB::Libera(texto);
}

int32_t EnviaDLVeiculo(SBTexto* erro, void* conexao, SBTextoIn tecnologia, int32_t empresa, int32_t revenda,
                       SBTextoIn veiculo) {
    // Conexao and the text conversions run inside the guarded lambda, so a null connection or an
    // unsupported technology becomes the error text and does not escape through the C interface.
    return SB::GuardedError(erro, [&] {
        EnviaVeiculo(Conexao(conexao, SB::In(tecnologia)), empresa, revenda, SB::In(veiculo));
    });
}

int32_t EnviaDLMaoDeObra(SBTexto* erro, void* conexao, SBTextoIn tecnologia, int32_t empresa, int32_t revenda,
                         int32_t servico) {
    // Keep the Conexao call inside the lambda here as well; evaluated outside, its exceptions
    // would bypass the guard.
    return SB::GuardedError(erro, [&] {
        EnviaMaoDeObra(Conexao(conexao, SB::In(tecnologia)), empresa, revenda, servico);
    });
}

}  // extern "C"
