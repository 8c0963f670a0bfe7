#!/usr/bin/python3
"""Local stand-in for the tax authorities' NF-e 4.00 web services, for tests.

HTTPS on 127.0.0.1 (a free port chosen at start) that requires a client
certificate issued by the test CA. One path per authority, environment and
service: /<group>/<environment>/<service>, for example /SVRS/2/NFeAutorizacao4
(the program's address table writes these when VO_WS_ENDERECO_BASE is set).

Every request is checked: method, Content-Type, SOAPAction, the exact SOAP 1.2
envelope, the message's root and versao, the message against the official
schema, the signature of every signed document (verified on the message text
taken out of the envelope), that the signing certificate is the TLS client
certificate, and the access key's check digit and fields. A failed check turns
a normal answer into the authority's rejection; every exchange is logged as one
JSON line for the tests to assert on.

Answers come from a scenario file: JSON, per service name a list of outcomes
that is consumed from the front (the file is rewritten after each pop, so a
test may refill it between calls). An empty or missing list gives the normal
answer. Outcomes (JSON objects):
  {"cStat": "103"}                      authorisation accepted, with nRec
  {"cStat": "103", "nRec": "../x"}      ... with a given nRec
  {"cStat": "105"} / {"cStat": "104", "prot": ["100"]}   receipt query
  {"cStat": "107"|"108"|"109"}          status
  {"cStat": "225", "xMotivo": "..."}    any rejection
  {"cStat": "128", "evento": "136"}     event batch processed; each event answers that code
                                        (135, 136 and 155 carry nProt; "xMotivoEvento" replaces its reason)
  {"cStat": "102"} / {"cStat": "563"}   voiding registered (with nProt) / refused
  {"transport": "http500"|"http404"|"html"|"drop"|"stall", "seconds": 30}
  {"transport": "lost"}                 processed as normal, then the connection dropped
                                        without an answer ("seconds": held that long first)
  {"raw": "<text>", "contentType": "...", "status": 200}    any body
  {"huge": 40000000}                    a body of that many bytes
  {"huge": N, "unannounced": true}      the same without a Content-Length
  {"delay": 1.5, ...}                   any outcome above, given after that many seconds
Duplicates: while the scenario holds "duplicidade": "<session>" (a value, not
a queue), every NF-e of an accepted batch is remembered for that session; a
later batch carrying the same key is accepted, and its receipt query answers
the NF-e with 204 "Rejeicao: Duplicidade de NF-e [nRec:<first receipt>]"
(another key of the same issuer, series and number: 539 with [chNFe:...][nRec:...]).
{"cStat": "103", "duplicidadeNoLote": true} answers such a batch at once with
the 204/539 and no receipt. A protocol granted once for a receipt is given
again, the same, by later queries of that receipt.
Answer options for normal outcomes: "style": "soap12" (default), "soap11",
"prefixed" (answer element with a namespace prefix), "escaped" (answer sent as
escaped text), "endtagspace" (blank inside the answer's end tag), "wrongservice"
(the answer element of another service), "apostrophes" (the XML declaration and
every attribute quoted with apostrophes, as lxml and many Java stacks write
them); "xMotivo" replaces the reason text
(give it already escaped for XML, e.g. "A &amp; B").

usage: sefaz_double.py --certs DIR --scenario FILE --log FILE [--schemas DIR] [--lifetime SECONDS]
Prints "READY <port>" when listening; exits by itself after --lifetime seconds.
"""
import argparse
import base64
import datetime
import hashlib
import http.server
import json
import os
import re
import socket
import socketserver
import ssl
import sys
import threading
import time

from lxml import etree
import xmlsec

NFE = "http://www.portalfiscal.inf.br/nfe"
WSDL = NFE + "/wsdl/"
SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/"
DSIG = "http://www.w3.org/2000/09/xmldsig#"
PL = "PL_009p_NT2024_003_v1.03"

SERVICES = {
    "NFeAutorizacao4": {"op": "nfeAutorizacaoLote", "root": "enviNFe", "answer": "retEnviNFe", "versao": "4.00"},
    "NFeRetAutorizacao4": {"op": "nfeRetAutorizacaoLote", "root": "consReciNFe", "answer": "retConsReciNFe",
                           "versao": "4.00"},
    "NFeInutilizacao4": {"op": "nfeInutilizacaoNF", "root": "inutNFe", "answer": "retInutNFe", "versao": "4.00"},
    "NFeStatusServico4": {"op": "nfeStatusServicoNF", "root": "consStatServ", "answer": "retConsStatServ",
                          "versao": "4.00"},
    "NFeRecepcaoEvento4": {"op": "nfeRecepcaoEvento", "root": "envEvento", "answer": "retEnvEvento",
                           "versao": "1.00"},
}
# Authorities whose WSDL names the operation differently ("" = the bare namespace).
ACTION_OVERRIDES = {
    (29, "NFeRecepcaoEvento4"): "nfeRecepcaoEventoNF",
    (41, "NFeRecepcaoEvento4"): "nfeRecepcaoEventoNF",
    (91, "NFeRecepcaoEvento4"): "nfeRecepcaoEventoNF",
    (31, "NFeStatusServico4"): "nfeStatusServico4",
    (31, "NFeAutorizacao4"): "NFeAutorizacao4Lote",
    (31, "NFeRetAutorizacao4"): "NFeRetAutorizacao4",
    (31, "NFeRecepcaoEvento4"): "",
    (50, "NFeRetAutorizacao4"): "nfeRetAutorizacao",
}
OWN_AUTHORITIES = {"AM": 13, "BA": 29, "GO": 52, "MG": 31, "MS": 50, "MT": 51, "PE": 26, "PR": 41, "RS": 43,
                   "SP": 35, "AN": 91}
SHARED_GROUPS = {"SVRS", "SVAN", "SVC-AN", "SVC-RS"}

ENVELOPE_HEAD = ('<?xml version="1.0" encoding="utf-8"?><soap12:Envelope '
                 'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
                 'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
                 'xmlns:soap12="http://www.w3.org/2003/05/soap-envelope"><soap12:Body><nfeDadosMsg xmlns="%s">')
ENVELOPE_TAIL = '</nfeDadosMsg></soap12:Body></soap12:Envelope>\r\n'
CONTENT_TYPE = "application/soap+xml; charset=utf-8"
MAX_REQUEST = 8 * 1024 * 1024
VER_APLIC = "DUBLE_1.0"


def now_br():
    return datetime.datetime.now(datetime.timezone(datetime.timedelta(hours=-3))).replace(microsecond=0).isoformat()


def mod11(digits):
    total, weight = 0, 2
    for d in reversed(digits):
        total += int(d) * weight
        weight = 2 if weight == 9 else weight + 1
    rest = total % 11
    return 0 if rest in (0, 1) else 11 - rest


def text(el, path):
    found = el.find(path, namespaces={"n": NFE})
    return found.text if found is not None and found.text is not None else ""


class Double:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.seq = 0
        self.batches = {}        # nRec -> batch facts
        self.seen = {}           # (session, key or number) -> (key, nRec)
        self.counter = 0
        self.schemas = {}
        self.parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False, huge_tree=False)

    # --- scenario and log -------------------------------------------------
    def session(self):
        try:
            with open(self.args.scenario, encoding="utf-8") as f:
                return json.load(f).get("duplicidade")
        except (OSError, ValueError, AttributeError):
            return None

    def duplicate_of(self, session, key):
        """(cStat, xMotivo) when the session already holds this key or its number."""
        if not session:
            return None
        number = key[6:20] + key[20:22] + key[22:34]
        with self.lock:
            first = self.seen.get((session, key))
            if first:
                return "204", "Rejeicao: Duplicidade de NF-e [nRec:%s]" % first[1]
            other = self.seen.get((session, number))
            if other:
                return ("539", "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso [chNFe:%s][nRec:%s]"
                        % other)
        return None

    def remember(self, session, key, nrec):
        if not session:
            return
        number = key[6:20] + key[20:22] + key[22:34]
        with self.lock:
            self.seen.setdefault((session, key), (key, nrec))
            self.seen.setdefault((session, number), (key, nrec))

    def next_outcome(self, service):
        with self.lock:
            try:
                with open(self.args.scenario, encoding="utf-8") as f:
                    scenario = json.load(f)
            except (OSError, ValueError):
                scenario = {}
            queue = scenario.get(service) or []
            if not queue:
                return {}
            outcome = queue.pop(0)
            scenario[service] = queue
            tmp = self.args.scenario + ".tmp"
            with open(tmp, "w", encoding="utf-8") as f:
                json.dump(scenario, f)
            os.replace(tmp, self.args.scenario)
            return outcome

    def log(self, entry):
        with self.lock:
            self.seq += 1
            entry["seq"] = self.seq
            with open(self.args.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def next_number(self):
        with self.lock:
            self.counter += 1
            return self.counter

    # --- checks -----------------------------------------------------------
    def schema_for(self, root):
        if not self.args.schemas:
            return None
        name = etree.QName(root).localname
        folder, xsd = PL, None
        if name in ("enviNFe", "consReciNFe", "consStatServ", "inutNFe"):
            xsd = name + "_v4.00.xsd"
        elif name == "envEvento":
            tp = text(root, ".//n:tpEvento")
            folder, xsd = {"110111": ("Evento_Canc_PL_v1.01", "envEventoCancNFe_v1.00.xsd"),
                           "110110": ("Evento_CCe_PL_v1.01", "envCCe_v1.00.xsd")}.get(
                tp, ("Evento_Generico_PL_v1.01", "envEvento_v1.00.xsd"))
        elif name in ("retEnviNFe", "retConsReciNFe", "retConsStatServ", "retInutNFe"):
            xsd = name + "_v4.00.xsd"
        elif name == "retEnvEvento":
            folder, xsd = "Evento_Generico_PL_v1.01", "retEnvEvento_v1.00.xsd"
        if xsd is None:
            return None
        path = os.path.join(self.args.schemas, folder, xsd)
        with self.lock:
            if path not in self.schemas:
                self.schemas[path] = etree.XMLSchema(etree.parse(path))
            return self.schemas[path]

    def validate(self, root):
        schema = self.schema_for(root)
        if schema is None:
            return "skipped"
        if schema.validate(root):
            return "valid"
        return "invalid: " + str(schema.error_log.last_error)

    def verify_signatures(self, root, client_der):
        """Every signed document of the message: NFe, evento, inutNFe."""
        results = []
        signed = [el for el in root.iter() if etree.QName(el).localname in ("NFe", "evento", "inutNFe")
                  and etree.QName(el).namespace == NFE]
        xmlsec.tree.add_ids(root, ["Id"])
        for doc in signed:
            entry = {"document": etree.QName(doc).localname}
            children = [c for c in doc if isinstance(c.tag, str)]
            sig = children[-1] if children else None
            if sig is None or sig.tag != "{%s}Signature" % DSIG:
                entry.update(valid=False, error="no Signature as the document's last child")
                results.append(entry)
                continue
            info = children[0]
            ref = sig.find(".//{%s}Reference" % DSIG)
            entry["uri"] = ref.get("URI") if ref is not None else None
            if entry["uri"] != "#" + (info.get("Id") or ""):
                entry.update(valid=False, error="reference URI is not the Id of " + etree.QName(info).localname)
                results.append(entry)
                continue
            certs = sig.findall(".//{%s}X509Certificate" % DSIG)
            entry["certificates"] = len(certs)
            try:
                der = base64.b64decode("".join((certs[0].text or "").split()))
                entry["cert_sha256"] = hashlib.sha256(der).hexdigest()
                entry["cert_is_tls_client"] = der == client_der
                ctx = xmlsec.SignatureContext()
                ctx.key = xmlsec.Key.from_memory(der, xmlsec.constants.KeyDataFormatCertDer, None)
                ctx.verify(sig)
                entry["valid"] = True
            except Exception as e:  # noqa: BLE001 - any failure is a bad signature
                entry.update(valid=False, error="%s: %s" % (type(e).__name__, e))
            results.append(entry)
        return results

    @staticmethod
    def check_keys(root):
        """Access key of every NF-e, and the key an event refers to."""
        errors = []
        for inf in root.iter("{%s}infNFe" % NFE):
            ident = inf.get("Id") or ""
            chave = ident[3:]
            if not ident.startswith("NFe") or not re.fullmatch(r"\d{44}", chave):
                errors.append("infNFe Id is not NFe + 44 digits: %r" % ident)
                continue
            if mod11(chave[:43]) != int(chave[43]):
                errors.append("check digit of %s is wrong" % chave)
            ide = inf.find("{%s}ide" % NFE)
            emit = inf.find("{%s}emit" % NFE)
            dh = text(ide, "n:dhEmi")
            doc = text(emit, "n:CNPJ") or text(emit, "n:CPF").zfill(14)
            expected = (text(ide, "n:cUF") + dh[2:4] + dh[5:7] + doc + text(ide, "n:mod")
                        + text(ide, "n:serie").zfill(3) + text(ide, "n:nNF").zfill(9) + text(ide, "n:tpEmis")
                        + text(ide, "n:cNF").zfill(8) + text(ide, "n:cDV"))
            if expected != chave:
                errors.append("key %s does not match the document's fields (%s)" % (chave, expected))
        for inf in root.iter("{%s}infEvento" % NFE):
            ch = text(inf, "n:chNFe")
            if not re.fullmatch(r"\d{44}", ch) or mod11(ch[:43]) != int(ch[43]):
                errors.append("event key %r is not a valid access key" % ch)
            seq = text(inf, "n:nSeqEvento")
            expected = "ID" + text(inf, "n:tpEvento") + ch + seq.zfill(2)
            if inf.get("Id") != expected:
                errors.append("event Id %r is not %r" % (inf.get("Id"), expected))
        return errors

    @staticmethod
    def message_state(service, root):
        try:
            if service == "NFeAutorizacao4":
                return int(text(root, ".//n:ide/n:cUF"))
            if service == "NFeRetAutorizacao4":
                return int(text(root, "n:nRec")[:2])
            if service == "NFeStatusServico4":
                return int(text(root, "n:cUF"))
            if service == "NFeInutilizacao4":
                return int(text(root, "n:infInut/n:cUF"))
            if service == "NFeRecepcaoEvento4":
                return int(text(root, "n:evento/n:infEvento/n:cOrgao"))
        except ValueError:
            return None
        return None

    @staticmethod
    def message_tpamb(service, root):
        path = {"NFeAutorizacao4": ".//n:ide/n:tpAmb", "NFeInutilizacao4": "n:infInut/n:tpAmb",
                "NFeRecepcaoEvento4": "n:evento/n:infEvento/n:tpAmb"}.get(service, "n:tpAmb")
        return text(root, path)

    # --- answers ----------------------------------------------------------
    def answer_xml(self, service, root, outcome, state, tpamb, rejection):
        cstat = str(outcome.get("cStat", ""))
        motive = outcome.get("xMotivo")
        cuf = "%02d" % state if isinstance(state, int) and state >= 0 else "35"
        now = now_br()

        def reason(default):
            return motive if motive is not None else default

        if service == "NFeAutorizacao4":
            if rejection:
                cstat, motive = rejection
            cstat = cstat or "103"
            body = ('<tpAmb>%s</tpAmb><verAplic>%s</verAplic><cStat>%s</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF>'
                    '<dhRecbto>%s</dhRecbto>' % (tpamb, VER_APLIC, cstat,
                                                 reason("Lote recebido com sucesso" if cstat == "103"
                                                        else "Rejeicao: Lote nao aceito"), cuf, now))
            session = self.session()
            if cstat == "103" and outcome.get("duplicidadeNoLote"):
                for nfe in root.iter("{%s}NFe" % NFE):
                    dup = self.duplicate_of(session, (nfe.find("{%s}infNFe" % NFE).get("Id") or "")[3:])
                    if dup:
                        body = body.replace("<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo>",
                                            "<cStat>%s</cStat><xMotivo>%s</xMotivo>" % dup)
                        return "retEnviNFe", '<retEnviNFe xmlns="%s" versao="4.00">%s</retEnviNFe>' % (NFE, body)
            if cstat == "103":
                nrec = str(outcome.get("nRec") or "%s1%012d" % (cuf, self.next_number()))
                nfes = []
                for nfe in root.iter("{%s}NFe" % NFE):
                    inf = nfe.find("{%s}infNFe" % NFE)
                    dig = nfe.find(".//{%s}DigestValue" % DSIG)
                    key = (inf.get("Id") or "")[3:]
                    facts = {"chNFe": key, "digVal": dig.text if dig is not None else ""}
                    dup = self.duplicate_of(session, key)
                    if dup:
                        facts["dup"] = dup
                    else:
                        self.remember(session, key, nrec)
                    nfes.append(facts)
                with self.lock:
                    self.batches[nrec] = {"cUF": cuf, "tpAmb": tpamb, "nfes": nfes}
                body += '<infRec><nRec>%s</nRec><tMed>%s</tMed></infRec>' % (nrec, outcome.get("tMed", 1))
            return "retEnviNFe", '<retEnviNFe xmlns="%s" versao="4.00">%s</retEnviNFe>' % (NFE, body)

        if service == "NFeRetAutorizacao4":
            nrec = text(root, "n:nRec")
            with self.lock:
                batch = self.batches.get(nrec)
            if rejection:
                cstat, motive = rejection
            if not cstat:
                cstat = "104" if batch else "106"
            head = ('<tpAmb>%s</tpAmb><verAplic>%s</verAplic><nRec>%s</nRec><cStat>%s</cStat><xMotivo>%s</xMotivo>'
                    '<cUF>%s</cUF><dhRecbto>%s</dhRecbto>'
                    % (tpamb, VER_APLIC, nrec, cstat,
                       reason({"104": "Lote processado", "105": "Lote em processamento",
                               "106": "Lote nao localizado"}.get(cstat, "Rejeicao: consulta nao aceita")), cuf, now))
            prots = ""
            if cstat == "104" and batch:
                codes = outcome.get("prot") or ["100"]
                for i, nfe in enumerate(batch["nfes"]):
                    code = str(codes[min(i, len(codes) - 1)])
                    granted = code in ("100", "110", "150", "301", "302", "303")
                    nprot = "1%s%s%010d" % (cuf, now[2:4], self.next_number()) if granted else None
                    text_ = {"100": "Autorizado o uso da NF-e", "110": "Uso Denegado",
                             "301": "Uso Denegado: Irregularidade fiscal do emitente",
                             "302": "Uso Denegado: Irregularidade fiscal do destinatario",
                             "303": "Uso Denegado: Destinatario nao habilitado a operar na UF"}.get(
                        code, "Rejeicao: NF-e nao autorizada")
                    text_ = outcome.get("xMotivoProt", text_)
                    dh = now
                    if "dup" in nfe:
                        code, text_ = nfe["dup"]
                        nprot = None
                    elif "granted" in nfe and not outcome.get("prot"):
                        code, nprot, text_, dh = nfe["granted"]
                    elif nprot:
                        nfe["granted"] = (code, nprot, text_, dh)
                    prots += ('<protNFe versao="4.00"><infProt><tpAmb>%s</tpAmb><verAplic>%s</verAplic>'
                              '<chNFe>%s</chNFe><dhRecbto>%s</dhRecbto>%s<digVal>%s</digVal><cStat>%s</cStat>'
                              '<xMotivo>%s</xMotivo></infProt></protNFe>'
                              % (tpamb, VER_APLIC, nfe["chNFe"], dh, "<nProt>%s</nProt>" % nprot if nprot else "",
                                 nfe["digVal"], code, text_))
            return "retConsReciNFe", '<retConsReciNFe xmlns="%s" versao="4.00">%s%s</retConsReciNFe>' % (
                NFE, head, prots)

        if service == "NFeStatusServico4":
            if rejection:
                cstat, motive = rejection
            cstat = cstat or "107"
            body = ('<tpAmb>%s</tpAmb><verAplic>%s</verAplic><cStat>%s</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF>'
                    '<dhRecbto>%s</dhRecbto><tMed>1</tMed>'
                    % (tpamb, VER_APLIC, cstat, reason({"107": "Servico em Operacao",
                                                         "108": "Servico Paralisado Momentaneamente (curto prazo)",
                                                         "109": "Servico Paralisado sem Previsao"}.get(
                                                            cstat, "Rejeicao")), cuf, now))
            return "retConsStatServ", '<retConsStatServ xmlns="%s" versao="4.00">%s</retConsStatServ>' % (NFE, body)

        if service == "NFeInutilizacao4":
            inf = root.find("{%s}infInut" % NFE)
            if rejection:
                cstat, motive = rejection
            cstat = cstat or "102"
            fields = "".join("<%s>%s</%s>" % (n, text(inf, "n:" + n), n)
                             for n in ("cUF", "ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"))
            nprot = "<nProt>1%s%s%010d</nProt>" % (cuf, now[2:4], self.next_number()) if cstat == "102" else ""
            body = ('<infInut><tpAmb>%s</tpAmb><verAplic>%s</verAplic><cStat>%s</cStat><xMotivo>%s</xMotivo>%s'
                    '<dhRecbto>%s</dhRecbto>%s</infInut>'
                    % (tpamb, VER_APLIC, cstat, reason("Inutilizacao de numero homologado" if cstat == "102"
                                                       else "Rejeicao"), fields, now, nprot))
            return "retInutNFe", '<retInutNFe xmlns="%s" versao="4.00">%s</retInutNFe>' % (NFE, body)

        # NFeRecepcaoEvento4
        if rejection:
            cstat, motive = rejection
        cstat = cstat or "128"
        events = ""
        if cstat == "128":
            code = str(outcome.get("evento", "135"))
            held = code in ("135", "136", "155")
            event_reason = outcome.get("xMotivoEvento") or {
                "135": "Evento registrado e vinculado a NF-e",
                "136": "Evento registrado, mas nao vinculado a NF-e",
                "155": "Cancelamento de NF-e homologado fora de prazo"}.get(code, "Rejeicao: evento")
            for ev in root.iter("{%s}infEvento" % NFE):
                nprot = "<nProt>1%s%s%010d</nProt>" % (cuf, now[2:4], self.next_number()) if held else ""
                events += ('<retEvento versao="1.00"><infEvento><tpAmb>%s</tpAmb><verAplic>%s</verAplic>'
                           '<cOrgao>%s</cOrgao><cStat>%s</cStat><xMotivo>%s</xMotivo><chNFe>%s</chNFe>'
                           '<tpEvento>%s</tpEvento><xEvento>%s</xEvento><nSeqEvento>%s</nSeqEvento>'
                           '<dhRegEvento>%s</dhRegEvento>%s</infEvento></retEvento>'
                           % (tpamb, VER_APLIC, text(ev, "n:cOrgao"), code, event_reason,
                              text(ev, "n:chNFe"), text(ev, "n:tpEvento"),
                              "Cancelamento" if text(ev, "n:tpEvento") == "110111" else "Carta de Correcao",
                              text(ev, "n:nSeqEvento"), now, nprot))
        body = ('<idLote>%s</idLote><tpAmb>%s</tpAmb><verAplic>%s</verAplic><cOrgao>%s</cOrgao><cStat>%s</cStat>'
                '<xMotivo>%s</xMotivo>%s' % (text(root, "n:idLote") or "1", tpamb, VER_APLIC, cuf, cstat,
                                             reason("Lote de Evento Processado" if cstat == "128" else "Rejeicao"),
                                             events))
        return "retEnvEvento", '<retEnvEvento xmlns="%s" versao="1.00">%s</retEnvEvento>' % (NFE, body)

    @staticmethod
    def wrap(service, name, answer, style):
        if style == "prefixed":
            answer = re.sub(r'^<%s xmlns="' % name, '<ns2:%s xmlns:ns2="' % name, answer)
            answer = re.sub(r'</%s>$' % name, '</ns2:%s>' % name, answer)
            # children keep the default namespace of the answer
            answer = answer.replace('<ns2:%s xmlns:ns2="%s"' % (name, NFE),
                                    '<ns2:%s xmlns:ns2="%s" xmlns="%s"' % (name, NFE, NFE), 1)
        elif style == "endtagspace":
            answer = answer[:-1] + " >"
        elif style == "escaped":
            answer = answer.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        ns = WSDL + service
        if style == "wrongservice":
            ns = WSDL + "NFeConsultaProtocolo4"
            answer = ('<retConsSitNFe xmlns="%s" versao="4.00"><tpAmb>2</tpAmb><verAplic>%s</verAplic>'
                      '<cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta na base de dados da SEFAZ</xMotivo>'
                      '<cUF>35</cUF><dhRecbto>%s</dhRecbto><chNFe>%s</chNFe></retConsSitNFe>'
                      % (NFE, VER_APLIC, now_br(), "3" * 44))
        result = '<nfeResultMsg xmlns="%s">%s</nfeResultMsg>' % (ns, answer)
        if style == "soap11":
            return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s" '
                    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">'
                    '<soap:Body>%s</soap:Body></soap:Envelope>' % (SOAP11, result))
        out = ('<?xml version="1.0" encoding="utf-8"?><env:Envelope xmlns:env="%s"><env:Header/>'
               '<env:Body>%s</env:Body></env:Envelope>' % (SOAP12, result))
        if style == "apostrophes":
            out = out.replace('<?xml version="1.0" encoding="utf-8"?>', "<?xml version='1.0' encoding='UTF-8'?>", 1)
            out = re.sub(r'(\s[\w:]+)="([^"<>]*)"', r"\1='\2'", out)
        return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    double = None  # set at start

    def log_message(self, *args):
        pass

    def send_body(self, status, content_type, body):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def do_GET(self):
        self.double.log({"method": "GET", "path": self.path, "http_status": 405})
        self.send_body(405, "text/html; charset=utf-8", b"<html><body>405</body></html>")

    def do_POST(self):
        d = self.double
        entry = {"time": now_br(), "t": time.time(), "method": "POST", "path": self.path,
                 "content_type": self.headers.get("Content-Type"), "soap_action": self.headers.get("SOAPAction"),
                 "errors": []}
        errors = entry["errors"]
        client_der = self.connection.getpeercert(binary_form=True) or b""
        entry["client_cert_sha256"] = hashlib.sha256(client_der).hexdigest() if client_der else None
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_REQUEST:
            entry.update(http_status=413)
            d.log(entry)
            return self.send_body(413, "text/html", b"<html>too large</html>")
        raw = self.rfile.read(length)
        entry["body_bytes"] = len(raw)
        parts = self.path.strip("/").split("/")
        if len(parts) != 3 or parts[2] not in SERVICES or parts[1] not in ("1", "2") or \
                (parts[0] not in OWN_AUTHORITIES and parts[0] not in SHARED_GROUPS):
            entry.update(http_status=404, outcome="unknown path")
            d.log(entry)
            return self.send_body(404, "text/html; charset=utf-8",
                                  b"<html><body><h1>404 - File or directory not found.</h1></body></html>")
        group, env, service = parts
        info = SERVICES[service]
        entry.update(group=group, environment=env, service=service)

        if self.headers.get("Content-Type") != CONTENT_TYPE:
            errors.append("Content-Type is %r, not %r" % (self.headers.get("Content-Type"), CONTENT_TYPE))

        # The envelope exactly as the program builds it; the message is the text between.
        head = (ENVELOPE_HEAD % (WSDL + service)).encode()
        tail = ENVELOPE_TAIL.encode()
        if raw.startswith(head) and raw.endswith(tail):
            message = raw[len(head):len(raw) - len(tail)]
        else:
            errors.append("envelope differs from the expected SOAP 1.2 envelope")
            m = re.search(rb"<nfeDadosMsg[^>]*>(.*)</nfeDadosMsg>", raw, re.S)
            message = m.group(1) if m else b""
        entry["message_bytes"] = len(message)
        if re.search(rb">\s+<", message):
            errors.append("whitespace between tags in the message")
        try:
            root = etree.fromstring(message, d.parser)
        except etree.XMLSyntaxError as e:
            root = None
            errors.append("message is not well-formed: %s" % e)

        state = tpamb = None
        rejection = None
        if root is not None:
            q = etree.QName(root)
            entry["message_root"] = q.localname
            entry["versao"] = root.get("versao")
            if q.namespace != NFE or q.localname != info["root"]:
                errors.append("message root is {%s}%s, not %s" % (q.namespace, q.localname, info["root"]))
            if root.get("versao") != info["versao"]:
                errors.append("versao is %r, not %r" % (root.get("versao"), info["versao"]))
            entry["schema"] = d.validate(root)
            if entry["schema"].startswith("invalid"):
                errors.append("schema: " + entry["schema"])
                rejection = ("225" if service == "NFeAutorizacao4" else "215", "Rejeicao: Falha no Schema XML")
            entry["signatures"] = d.verify_signatures(root, client_der)
            for s in entry["signatures"]:
                if not s.get("valid"):
                    errors.append("signature of %s: %s" % (s["document"], s.get("error")))
                    rejection = rejection or ("297", "Rejeicao: Assinatura difere do calculado")
                elif not s.get("cert_is_tls_client"):
                    errors.append("signing certificate of %s is not the TLS client certificate" % s["document"])
                    rejection = rejection or ("213", "Rejeicao: certificado de assinatura difere do de transmissao")
            key_errors = d.check_keys(root)
            errors.extend(key_errors)
            if key_errors:
                rejection = rejection or ("502", "Rejeicao: Erro na Chave de Acesso")
            if service == "NFeAutorizacao4":
                entry["idLote"] = text(root, "n:idLote")
                entry["chaves"] = [(inf.get("Id") or "")[3:] for inf in root.iter("{%s}infNFe" % NFE)]
            elif service == "NFeRetAutorizacao4":
                entry["nRec"] = text(root, "n:nRec")
            state = d.message_state(service, root)
            tpamb = d.message_tpamb(service, root)
            entry["state"] = state
            if tpamb != env:
                errors.append("tpAmb %r on the environment %s path" % (tpamb, env))
            if group in OWN_AUTHORITIES and state != OWN_AUTHORITIES[group]:
                errors.append("state %r is not served by %s" % (state, group))
        op = ACTION_OVERRIDES.get((state, service), info["op"])
        expected = WSDL + service + ("/" + op if op else "")
        entry["expected_action"] = expected
        if self.headers.get("SOAPAction") != '"%s"' % expected:
            errors.append("SOAPAction is %r, not %r" % (self.headers.get("SOAPAction"), '"%s"' % expected))

        outcome = d.next_outcome(service)
        entry["scenario"] = outcome
        if "delay" in outcome:
            time.sleep(float(outcome["delay"]))
        transport = outcome.get("transport")
        if transport == "stall":
            entry.update(outcome="stall")
            d.log(entry)
            time.sleep(float(outcome.get("seconds", 30)))
            self.close_connection = True
            return
        if transport == "drop":
            entry.update(outcome="drop")
            d.log(entry)
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.close_connection = True
            return
        if transport == "http404":
            entry.update(outcome="http404", http_status=404)
            d.log(entry)
            return self.send_body(404, "text/html; charset=utf-8", b"<html><body>404 Not Found</body></html>")
        if transport == "html":
            entry.update(outcome="html", http_status=200)
            d.log(entry)
            return self.send_body(200, "text/html; charset=utf-8",
                                  b"<html><head><title>Manutencao</title></head><body>Em manutencao</body></html>")
        if transport == "http500" or (errors and root is None):
            entry.update(outcome="soapfault", http_status=500)
            d.log(entry)
            fault = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s"><soap:Body><soap:Fault>'
                     '<soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>'
                     '<soap:Text xml:lang="pt-BR">Erro ao processar a mensagem</soap:Text></soap:Reason>'
                     '</soap:Fault></soap:Body></soap:Envelope>' % SOAP12)
            return self.send_body(500, CONTENT_TYPE, fault.encode())
        if "raw" in outcome:
            entry.update(outcome="raw", http_status=int(outcome.get("status", 200)))
            d.log(entry)
            return self.send_body(int(outcome.get("status", 200)), outcome.get("contentType", CONTENT_TYPE),
                                  outcome["raw"].encode("utf-8"))
        if "huge" in outcome:
            size = int(outcome["huge"])
            entry.update(outcome="huge", http_status=200)
            d.log(entry)
            self.send_response(200)
            self.send_header("Content-Type", CONTENT_TYPE)
            if not outcome.get("unannounced"):
                self.send_header("Content-Length", str(size))
            self.send_header("Connection", "close")
            self.end_headers()
            chunk = b"<a>" + b"x" * 65530 + b"</a>"
            sent = 0
            try:
                while sent < size:
                    piece = chunk[:min(len(chunk), size - sent)]
                    self.wfile.write(piece)
                    sent += len(piece)
            except OSError:
                pass
            self.close_connection = True
            return

        name, answer = d.answer_xml(service, root, outcome, state, tpamb or env, rejection)
        if service == "NFeAutorizacao4":
            m = re.search(r"<nRec>(\d+)</nRec>", answer)
            if m:
                entry["recibo"] = m.group(1)
        if transport == "lost":
            m = re.search(r"<cStat>(\d+)</cStat>", answer)
            entry.update(outcome="lost " + name + " " + (m.group(1) if m else ""))
            d.log(entry)
            time.sleep(float(outcome.get("seconds", 0)))
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.close_connection = True
            return
        try:
            check = etree.fromstring(answer.encode(), d.parser)
            entry["answer_schema"] = d.validate(check)
        except etree.XMLSyntaxError as e:
            # a scenario may ask for an answer that is not well-formed (HTML entities)
            entry["answer_schema"] = "not well-formed: %s" % e
        m = re.search(r"<cStat>(\d+)</cStat>", answer)
        entry["outcome"] = name + " " + (m.group(1) if m else "")
        entry["http_status"] = 200
        d.log(entry)
        self.send_body(200, CONTENT_TYPE, Double.wrap(service, name, answer, outcome.get("style", "soap12")).encode())


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    context = None
    double = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the request's own thread, so a client that
        # stalls it cannot block the others.
        request.settimeout(30)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as e:
            self.double.log({"event": "tls_error", "error": str(e)})
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--certs", required=True, help="folder with server.crt, server.key and clientca.pem")
    p.add_argument("--scenario", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--schemas", default="")
    p.add_argument("--lifetime", type=float, default=300)
    args = p.parse_args()
    if args.schemas and not os.path.isdir(args.schemas):
        args.schemas = ""

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(os.path.join(args.certs, "server.crt"), os.path.join(args.certs, "server.key"))
    ctx.load_verify_locations(os.path.join(args.certs, "clientca.pem"))
    ctx.verify_mode = ssl.CERT_REQUIRED

    double = Double(args)
    Handler.double = double
    srv = Server(("127.0.0.1", 0), Handler)
    srv.context = ctx
    srv.double = double

    def stop():
        time.sleep(args.lifetime)
        os._exit(0)

    threading.Thread(target=stop, daemon=True).start()
    print("READY %d" % srv.server_address[1], flush=True)
    srv.serve_forever()


if __name__ == "__main__":
    main()
