#pragma once
// Look-ups by local name in the documents the connector exchanges, whatever their prefixes. Every
// walk is a loop, never a recursion: an answer chooses its own depth.

#include <pugixml.hpp>

#include <cstring>

inline const char* NomeLocalNfe(const char* nome) {
    const char* doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

// The node after `no` in document order below `raiz`; null past the end.
inline pugi::xml_node ProximoNfe(pugi::xml_node no, pugi::xml_node raiz) {
    if (pugi::xml_node filho = no.first_child())
        return filho;
    for (; no && no != raiz; no = no.parent()) {
        if (pugi::xml_node irmao = no.next_sibling())
            return irmao;
    }
    return {};
}

// The first element of that local name below the node, in document order.
inline pugi::xml_node ProcuraNfe(pugi::xml_node raiz, const char* local) {
    for (pugi::xml_node no = raiz.first_child(); no; no = ProximoNfe(no, raiz)) {
        if (no.type() == pugi::node_element && std::strcmp(NomeLocalNfe(no.name()), local) == 0)
            return no;
    }
    return {};
}

// The first node of that type below the node, in document order.
inline pugi::xml_node ProcuraTipoNfe(pugi::xml_node raiz, pugi::xml_node_type tipo) {
    for (pugi::xml_node no = raiz.first_child(); no; no = ProximoNfe(no, raiz)) {
        if (no.type() == tipo)
            return no;
    }
    return {};
}

// True when some node lies deeper than `limite` levels below the node.
inline bool MaisFundoQueNfe(pugi::xml_node raiz, int limite) {
    struct TMedida : pugi::xml_tree_walker {
        int Limite = 0;
        bool Passou = false;
        bool for_each(pugi::xml_node&) override {
            Passou = depth() >= Limite;
            return !Passou;
        }
    } medida;
    medida.Limite = limite;
    raiz.traverse(medida);
    return medida.Passou;
}
