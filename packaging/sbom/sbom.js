'use strict'
// The bill of materials of one package, in CycloneDX 1.6 JSON: the package,
// every component linked or embedded in it (with its version, licence and
// the Debian package it came from) and the run-time dependencies the
// package declares. This file only gathers the facts, from the build and
// from dpkg; the model, the JSON and its validation are the CycloneDX
// library's (package.json beside this file pins it).
//
//   node sbom.js make MANIFEST FILE OUTPUT
//   node sbom.js validate FILE...
//
// FILE is a package that MANIFEST lists, by the name it gives (MANIFEST:
// the packages.json beside the packages, packaging/manifest.py). Its entry
// says what the package holds (its kind, componentsOf below: deb, deb-gui,
// msi, zip, tarball or rpm), the processor it is for and the build tree
// that made it, whose generated/velmora-build.txt names the version, the
// compiler and the Crypto++ it linked. The document's time is
// SOURCE_DATE_EPOCH and its serial number is derived from the package's
// SHA-256, so that one package always gets the same bytes. Where
// VELMORA_RELEASE_UNCOMMITTED is set (a trial release of a work tree with
// uncommitted changes, release.sh --allow-dirty), the document's metadata
// carries it as the property velmora:uncommitted-changes.
//
// Exit status: 0 done, 1 a fact could not be had or the document is
// invalid, 64 wrong usage, 77 the library's validator cannot run (its
// optional packages are missing).

const childProcess = require('node:child_process')
const crypto = require('node:crypto')
const fs = require('node:fs')
const path = require('node:path')

const CDX = require('@cyclonedx/cyclonedx-library')
const { PackageURL } = require('packageurl-js')

const SPEC = CDX.Spec.Spec1dot6

class Failure extends Error {}

function run (command, args) {
  try {
    return childProcess.execFileSync(command, args, {
      encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 16 << 20
    })
  } catch (e) {
    const why = e.code === 'ENOENT' ? 'not installed' : String(e.stderr || e.message).trim()
    throw new Failure(`${command} ${args.join(' ')}: ${why}`)
  }
}

// ---- What each kind of package holds.
//
// A component comes from one of:
//   debian: a Debian package, of the package's architecture;
//   linked: a file that the build names (a key of velmora-build.txt), or
//           else that Debian package;
//   compilerFile: a file the compiler links, as it finds it;
//   compiledSource: a Debian source tree compiled by the build (its
//           changelog gives the version), where the build's include folder
//           points.
// linkage says how it is in the package.
const CRYPTOPP = { name: 'Crypto++', license: 'BSL-1.0', cpe: 'cryptopp:crypto\\+\\+' }
const LIBSTDCXX = { name: 'libstdc++', license: 'GPL-3.0-or-later WITH GCC-exception-3.1', cpe: 'gnu:gcc' }
const LIBGCC = { name: 'libgcc', license: 'GPL-3.0-or-later WITH GCC-exception-3.1', cpe: 'gnu:gcc' }
const CLI11 = { name: 'CLI11', license: 'BSD-3-Clause', linkage: 'header-only', from: { debian: 'libcli11-dev' } }
const JSON_LIB = { name: 'nlohmann-json', license: 'MIT', linkage: 'header-only', from: { debian: 'nlohmann-json3-dev' } }
const GLIBC = { name: 'glibc', license: 'LGPL-2.1-or-later', cpe: 'gnu:glibc' }
// (the Debian packages link its shared library, which they depend on)
const ZLIB = { name: 'zlib', license: 'Zlib', cpe: 'gnu:zlib' }

function componentsOf (kind) {
  const cryptoppLinked = {
    ...CRYPTOPP, linkage: 'static', from: { linked: 'cryptopp_library', debian: 'libcrypto++-dev' }
  }
  switch (kind) {
    case 'deb': // the command line: Crypto++, libstdc++ and libgcc linked in
      return [
        cryptoppLinked,
        { ...LIBSTDCXX, linkage: 'static', from: { compilerFile: 'libstdc++.a' } },
        { ...LIBGCC, linkage: 'static', from: { compilerFile: 'libgcc.a' } },
        { ...GLIBC, linkage: 'start files', from: { compilerFile: 'Scrt1.o' } },
        CLI11, JSON_LIB
      ]
    case 'deb-gui': // the window module: Qt, libstdc++ and libgcc are shared
      return [
        cryptoppLinked,
        { ...LIBGCC, linkage: 'start files', from: { compilerFile: 'crtbeginS.o' } },
        { ...GLIBC, linkage: 'start files', from: { compilerFile: 'crti.o' } }
      ]
    case 'tarball':
    case 'rpm': // one static program
      return [
        cryptoppLinked,
        { ...LIBSTDCXX, linkage: 'static', from: { compilerFile: 'libstdc++.a' } },
        { ...LIBGCC, linkage: 'static', from: { compilerFile: 'libgcc.a' } },
        // (the compiler's own: a cross compiler links its cross package's)
        { ...GLIBC, linkage: 'static', from: { compilerFile: 'libc.a' } },
        { name: 'libblkid', license: 'LGPL-2.1-or-later', cpe: 'kernel:util-linux', linkage: 'static', from: { debian: 'libblkid-dev' } },
        { ...ZLIB, linkage: 'static', from: { debian: 'zlib1g-dev' } },
        CLI11, JSON_LIB
      ]
    case 'msi':
    case 'zip': // the Windows images, each one self-contained
      return [
        { ...CRYPTOPP, linkage: 'static', from: { compiledSource: 'cryptopp_include', subfolder: 'cryptopp' } },
        { ...LIBSTDCXX, linkage: 'static', from: { compilerFile: 'libstdc++.a' } },
        { ...LIBGCC, linkage: 'static', from: { compilerFile: 'libgcc.a' } },
        {
          name: 'MinGW-w64 runtime',
          license: 'ZPL-2.1 AND MIT AND BSD-3-Clause',
          linkage: 'static',
          from: { compilerFile: 'libmingwex.a' }
        },
        { ...ZLIB, linkage: 'static', from: { debian: 'libz-mingw-w64-dev' } },
        CLI11, JSON_LIB
      ]
  }
  throw new Failure(`unknown kind of package: ${kind} (${KINDS.join(', ')})`)
}

// ---- Facts of the machine and the build

const DEB_ARCH = { x86_64: 'amd64', aarch64: 'arm64', amd64: 'amd64', arm64: 'arm64' }
const PACKAGE_NAME = 'velmora-inspector'
const KINDS = ['deb', 'deb-gui', 'msi', 'zip', 'tarball', 'rpm']
const WINDOWS_KINDS = ['msi', 'zip']

// FILE's entry in MANIFEST, and the package's path: beside the manifest.
// (packaging/manifest.py writes it; this holds it to the same form.)
function manifestEntry (manifest, file) {
  let data
  try {
    data = JSON.parse(fs.readFileSync(manifest, 'utf8'))
  } catch (e) {
    throw new Failure(`${manifest}: ${e.message}`)
  }
  if (!data || !Array.isArray(data.packages)) throw new Failure(`${manifest}: not {"packages": [...]}`)
  const entries = data.packages.filter(e => e && e.file === file)
  if (entries.length !== 1) throw new Failure(`${manifest} lists ${file} ${entries.length} times, not once`)
  const entry = entries[0]
  for (const field of ['file', 'kind', 'architecture', 'build']) {
    if (typeof entry[field] !== 'string' || !entry[field]) throw new Failure(`${manifest}: ${file} has no ${field}`)
  }
  if (file.includes('/') || file.includes('\\') || file === '.' || file === '..') {
    throw new Failure(`${manifest}: ${file} is not the name of a file beside it`)
  }
  if (!KINDS.includes(entry.kind)) {
    throw new Failure(`${manifest}: ${file}: unknown kind of package: ${entry.kind} (${KINDS.join(', ')})`)
  }
  if (!path.isAbsolute(entry.build)) throw new Failure(`${manifest}: ${file}: the build ${entry.build} is not an absolute path`)
  return { ...entry, path: path.join(path.dirname(manifest), file) }
}

// BUILD/generated/velmora-build.txt as an object of known keys.
function buildFacts (build) {
  const file = path.join(build, 'generated', 'velmora-build.txt')
  let text
  try {
    text = fs.readFileSync(file, 'utf8')
  } catch (e) {
    throw new Failure(`${file}: ${e.message}`)
  }
  const facts = {}
  for (const line of text.split('\n')) {
    const m = /^(version|cxx_compiler|cxx_compiler_version|cryptopp_library|cryptopp_include)=(.+)$/.exec(line)
    if (m && !(m[1] in facts)) facts[m[1]] = m[2]
  }
  return facts
}

function distro () {
  let text = ''
  try { text = fs.readFileSync('/etc/os-release', 'utf8') } catch (e) {}
  const id = /^ID=("?)([a-z0-9._-]+)\1$/m.exec(text)
  const version = /^VERSION_ID=("?)([0-9.]+)\1$/m.exec(text)
  return { id: id ? id[2] : 'debian', name: id && version ? `${id[2]}-${version[2]}` : undefined }
}

// One installed Debian package as dpkg-query knows it: NAME of ARCH (or of
// all architectures), or NAME:ARCH.
function debianPackage (query, arch) {
  const out = run('dpkg-query', ['-W', '-f=${Package}\\t${Architecture}\\t${Version}\\t${source:Package}\\t${source:Version}\\t${db:Status-Status}\\n', query])
  const rows = out.split('\n').filter(line => line.endsWith('\tinstalled') &&
    (!arch || [arch, 'all'].includes(line.split('\t')[1])))
  if (rows.length !== 1) {
    throw new Failure(`dpkg-query ${query}${arch ? ` (${arch})` : ''}: ${rows.length} installed packages, not one`)
  }
  const [name, packageArch, version, source, sourceVersion] = rows[0].split('\t')
  return { name, arch: packageArch, version, source, sourceVersion }
}

// The installed package that holds a file, by its path as dpkg recorded it
// (the path given, or what its links lead to, with or without /usr).
function packageOwning (file) {
  const candidates = new Set([file])
  try { candidates.add(fs.realpathSync(file)) } catch (e) {
    throw new Failure(`${file}: ${e.message}`)
  }
  for (const f of [...candidates]) {
    if (f.startsWith('/usr/')) candidates.add(f.slice(4))
    else candidates.add('/usr' + f)
  }
  for (const f of candidates) {
    let out
    try { out = run('dpkg-query', ['-S', f]) } catch (e) { continue }
    for (const line of out.split('\n')) {
      const m = /^([^:\s,]+(?::[a-z0-9]+)?): (.+)$/.exec(line)
      if (m && m[2] === f) return debianPackage(m[1])
    }
  }
  throw new Failure(`no installed Debian package holds ${file}`)
}

function compilerFile (compiler, name) {
  const file = run(compiler, [`-print-file-name=${name}`]).trim()
  if (!path.isAbsolute(file)) throw new Failure(`${compiler} does not find ${name}`)
  return file
}

// The Debian source tree that a build compiled: its changelog's newest
// entry, which must agree with the folder's name (SOURCE-UPSTREAM).
function compiledSource (folder) {
  let real
  try { real = fs.realpathSync(folder) } catch (e) { throw new Failure(`${folder}: ${e.message}`) }
  const changelog = path.join(real, 'debian', 'changelog')
  const source = run('dpkg-parsechangelog', ['-l', changelog, '-S', 'Source']).trim()
  const version = run('dpkg-parsechangelog', ['-l', changelog, '-S', 'Version']).trim()
  const upstream = upstreamVersion(version)
  if (path.basename(real) !== `${source}-${upstream}`) {
    throw new Failure(`${real}: the folder's name does not match its changelog (${source} ${version})`)
  }
  return { folder: real, source, version }
}

// 1:8.7.0+git220824-1 -> 8.7.0+git220824
function upstreamVersion (version) {
  return version.replace(/^[0-9]+:/, '').replace(/-[^-]*$/, '')
}

// The version a CPE names: the release a snapshot or a repack follows.
function cpeVersion (version) {
  return upstreamVersion(version).replace(/[+~].*$/, '')
}

// ---- The package itself

function sha256 (file) {
  return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex')
}

// The package's name, version, architecture (Debian's name, or windows)
// and declared dependencies: a .deb's and an RPM's from the package, whose
// architecture must be the manifest's; the others' from the build (an
// MSI's version, which it holds, must be the build's).
function packageFacts (entry, facts) {
  const { kind, path: file, architecture } = entry
  const base = path.basename(file)
  const agrees = arch => {
    if (arch !== architecture) throw new Failure(`${base} is for ${arch}, its manifest says ${architecture}`)
  }
  if (kind === 'deb' || kind === 'deb-gui') {
    const field = name => run('dpkg-deb', ['-f', file, name]).trim()
    const depends = [field('Pre-Depends'), field('Depends')].filter(Boolean).join(', ')
    agrees(field('Architecture'))
    return {
      name: field('Package'),
      version: field('Version'),
      arch: field('Architecture'),
      purlType: 'deb',
      depends: depends ? depends.split(/,\s*/).map(d => d.trim()).filter(Boolean) : []
    }
  }
  if (kind === 'rpm') {
    const query = format => run('rpm', ['-qp', '--nosignature', '--qf', format, file])
    const requires = run('rpm', ['-qp', '--nosignature', '--requires', file]).split('\n')
      .map(r => r.trim()).filter(r => r && !r.startsWith('rpmlib('))
    agrees(query('%{ARCH}'))
    return {
      name: query('%{NAME}'),
      version: query('%{VERSION}-%{RELEASE}'),
      arch: DEB_ARCH[architecture],
      purlType: 'rpm',
      depends: requires
    }
  }
  if (!facts.version) throw new Failure(`${entry.build} names no version`)
  let version = facts.version
  if (kind === 'msi') {
    const m = /^ProductVersion\t([^\r\n]*)\r?$/m.exec(run('msiinfo', ['export', file, 'Property']))
    if (!m) throw new Failure(`${base} holds no ProductVersion`)
    version = m[1]
  }
  const arch = WINDOWS_KINDS.includes(kind) ? 'windows' : DEB_ARCH[architecture]
  return { name: PACKAGE_NAME, version, arch, purlType: 'generic', depends: [] }
}

// ---- Gathering

function resolveComponent (spec, ctx) {
  const from = spec.from
  if (from.compiledSource) {
    const include = ctx.facts[from.compiledSource]
    if (!include) throw new Failure(`${spec.name}: the build names no ${from.compiledSource}`)
    const tree = compiledSource(path.join(include, from.subfolder))
    return { spec, version: tree.version, source: tree.source, sourceVersion: tree.version, debian: null, tree }
  }
  let pkg
  if (from.linked && ctx.facts[from.linked]) {
    pkg = packageOwning(ctx.facts[from.linked])
  } else if (from.compilerFile) {
    pkg = packageOwning(compilerFile(ctx.compiler, from.compilerFile))
  } else if (from.debian) {
    pkg = debianPackage(from.debian, ctx.debArch)
  } else {
    throw new Failure(`${spec.name}: the build names no ${from.linked}`)
  }
  return { spec, version: pkg.version, source: pkg.source, sourceVersion: pkg.sourceVersion, debian: pkg }
}

function debPurl (name, version, qualifiers, ctx) {
  const q = { ...qualifiers }
  if (ctx.distro.name) q.distro = ctx.distro.name
  return new PackageURL('deb', ctx.distro.id, name, version || undefined, q, undefined)
}

function makeComponent (resolved, ctx) {
  const { spec } = resolved
  const op = {
    bomRef: `component:${spec.name}`,
    version: resolved.version,
    scope: CDX.Enums.ComponentScope.Required,
    licenses: new CDX.Models.LicenseRepository([ctx.licenses.makeFromString(spec.license)])
  }
  if (resolved.debian) {
    // Whose source it was built from, as scanners of Debian packages read it.
    const d = resolved.debian
    const upstream = d.sourceVersion === d.version ? d.source : `${d.source}@${d.sourceVersion}`
    op.purl = debPurl(d.name, d.version, { arch: d.arch, upstream }, ctx)
  } else {
    op.purl = debPurl(resolved.source, resolved.version, { arch: 'source' }, ctx)
  }
  if (spec.cpe) op.cpe = `cpe:2.3:a:${spec.cpe}:${cpeVersion(resolved.version)}:*:*:*:*:*:*:*`
  const component = new CDX.Models.Component(CDX.Enums.ComponentType.Library, spec.name, op)
  const property = (name, value) => component.properties.add(new CDX.Models.Property(name, value))
  property('velmora:linkage', spec.linkage)
  property('velmora:debian:source', `${resolved.source} ${resolved.sourceVersion}`)
  if (resolved.debian) property('velmora:debian:package', `${resolved.debian.name}:${resolved.debian.arch} ${resolved.debian.version}`)
  if (resolved.tree) property('velmora:compiled-source', path.basename(resolved.tree.folder))
  if (spec.from.compilerFile) property('velmora:compiler-version', ctx.compilerVersion)
  return component
}

// A run-time dependency as the package declares it ("libc6 (>= 2.34)",
// "a | b"): the first alternative's name, the whole text as a property.
function makeDependency (text, pkg, ctx) {
  const m = /^([A-Za-z0-9][A-Za-z0-9.+_-]*(?:\([^)]*\))?)(?::[a-z0-9]+)?\s*(?:\(\s*([<>=]+)\s*([^)\s]+)\s*\))?/.exec(text)
  if (!m) throw new Failure(`${pkg.name}: a dependency it declares cannot be read: ${text}`)
  const name = m[1]
  const exact = m[2] === '=' ? m[3] : undefined
  const op = { bomRef: `dependency:${name}`, scope: CDX.Enums.ComponentScope.Required, version: exact }
  if (pkg.purlType === 'deb') {
    op.purl = name.startsWith('velmora-')
      ? new PackageURL('deb', 'velmora', name, exact, { arch: pkg.arch }, undefined)
      : debPurl(name, exact, { arch: pkg.arch }, ctx)
  } else if (pkg.purlType === 'rpm' && !name.includes('(') && !name.startsWith('/')) {
    op.purl = new PackageURL('rpm', undefined, name, exact, undefined, undefined)
  }
  const component = new CDX.Models.Component(CDX.Enums.ComponentType.Library, name, op)
  component.properties.add(new CDX.Models.Property('velmora:linkage', 'run-time'))
  component.properties.add(new CDX.Models.Property('velmora:declared-dependency', text))
  return component
}

// A name-based UUID (version 5, SHA-1) in the URL namespace.
function uuid5 (name) {
  const ns = Buffer.from('6ba7b8119dad11d180b400c04fd430c8', 'hex')
  const h = crypto.createHash('sha1').update(ns).update(name).digest().subarray(0, 16)
  h[6] = (h[6] & 0x0f) | 0x50
  h[8] = (h[8] & 0x3f) | 0x80
  const x = h.toString('hex')
  return `${x.slice(0, 8)}-${x.slice(8, 12)}-${x.slice(12, 16)}-${x.slice(16, 20)}-${x.slice(20)}`
}

function epochDate () {
  const epoch = process.env.SOURCE_DATE_EPOCH
  if (epoch === undefined) return new Date(Math.floor(Date.now() / 1000) * 1000)
  if (!/^[0-9]{1,11}$/.test(epoch)) throw new Failure(`SOURCE_DATE_EPOCH is not a time in seconds: ${epoch}`)
  return new Date(Number(epoch) * 1000)
}

function libraryVersion () {
  const file = require.resolve('@cyclonedx/cyclonedx-library/package.json')
  return JSON.parse(fs.readFileSync(file, 'utf8')).version
}

function makeBom (entry) {
  const { kind, path: file, build } = entry
  const specs = componentsOf(kind)
  const facts = buildFacts(build)
  const pkg = packageFacts(entry, facts)
  if (pkg.version.split('-')[0] !== facts.version) {
    throw new Failure(`${path.basename(file)} is version ${pkg.version}, its build ${build} is ${facts.version}`)
  }
  const windows = pkg.arch === 'windows'
  if (!pkg.arch) throw new Failure(`${path.basename(file)}: its architecture ${entry.architecture} is not known here`)
  const compiler = facts.cxx_compiler
  if (!compiler) throw new Failure(`${build} names no compiler`)
  const ctx = {
    facts,
    compiler,
    compilerVersion: facts.cxx_compiler_version || run(compiler, ['-dumpfullversion']).trim(),
    debArch: windows ? null : pkg.arch,
    distro: distro(),
    licenses: new CDX.Factories.LicenseFactory()
  }
  const hash = sha256(file)

  const bom = new CDX.Models.Bom({ serialNumber: `urn:uuid:${uuid5(`velmora-inspector sbom ${hash}`)}` })
  const velmora = new CDX.Models.OrganizationalEntity({ name: 'Velmora' })
  bom.metadata.timestamp = epochDate()
  bom.metadata.lifecycles.add(CDX.Enums.LifecyclePhase.Build)
  bom.metadata.manufacture = velmora
  bom.metadata.supplier = velmora
  const uncommitted = process.env.VELMORA_RELEASE_UNCOMMITTED
  if (uncommitted) bom.metadata.properties.add(new CDX.Models.Property('velmora:uncommitted-changes', uncommitted))
  bom.metadata.tools.components.add(new CDX.Models.Component(CDX.Enums.ComponentType.Library, 'cyclonedx-library', {
    group: '@cyclonedx',
    version: libraryVersion(),
    purl: new PackageURL('npm', '@cyclonedx', 'cyclonedx-library', libraryVersion(), undefined, undefined)
  }))

  const purl = pkg.purlType === 'generic'
    ? new PackageURL('generic', 'velmora', pkg.name, pkg.version, { file_name: path.basename(file) }, undefined)
    : new PackageURL(pkg.purlType, 'velmora', pkg.name, pkg.version, { arch: pkg.arch }, undefined)
  const main = new CDX.Models.Component(CDX.Enums.ComponentType.Application, pkg.name, {
    bomRef: `package:${path.basename(file)}`,
    version: pkg.version,
    supplier: velmora,
    purl,
    licenses: new CDX.Models.LicenseRepository([new CDX.Models.NamedLicense('Proprietary: Velmora, all rights reserved')])
  })
  main.hashes.set(CDX.Enums.HashAlgorithm['SHA-256'], hash)
  main.properties.add(new CDX.Models.Property('velmora:package-file', path.basename(file)))
  main.properties.add(new CDX.Models.Property('velmora:package-kind', kind))
  bom.metadata.component = main

  for (const spec of specs) {
    const component = makeComponent(resolveComponent(spec, ctx), ctx)
    bom.components.add(component)
    main.dependencies.add(component.bomRef)
  }
  for (const text of pkg.depends) {
    const component = makeDependency(text, pkg, ctx)
    bom.components.add(component)
    main.dependencies.add(component.bomRef)
  }
  return bom
}

async function validate (json, what) {
  const validator = new CDX.Validation.JsonStrictValidator(SPEC.version)
  const errors = await validator.validate(json)
  if (errors !== null) {
    throw new Failure(`${what} is not valid CycloneDX ${SPEC.version}:\n${JSON.stringify(errors, null, 2)}`)
  }
}

async function main (argv) {
  const [command, ...args] = argv
  if (command === 'make' && args.length === 3) {
    const [manifest, file, output] = args
    const bom = makeBom(manifestEntry(manifest, file))
    const serializer = new CDX.Serialize.JsonSerializer(new CDX.Serialize.JSON.Normalize.Factory(SPEC))
    const json = serializer.serialize(bom, { sortLists: true, space: 2 }) + '\n'
    await validate(json, `the document for ${path.basename(file)}`)
    fs.writeFileSync(`${output}.tmp`, json)
    fs.renameSync(`${output}.tmp`, output)
    return 0
  }
  if (command === 'validate' && args.length > 0) {
    for (const file of args) {
      await validate(fs.readFileSync(file, 'utf8'), file)
      console.log(`valid CycloneDX ${SPEC.version}: ${file}`)
    }
    return 0
  }
  console.error('usage: node sbom.js make MANIFEST FILE OUTPUT\n       node sbom.js validate FILE...')
  return 64
}

main(process.argv.slice(2)).then(code => { process.exitCode = code }, e => {
  if (e instanceof CDX.Validation.MissingOptionalDependencyError) {
    console.error(`sbom.js: the validator cannot run: ${e.message}`)
    process.exitCode = 77
  } else if (e instanceof Failure) {
    console.error(`sbom.js: ${e.message}`)
    process.exitCode = 1
  } else {
    console.error(e)
    process.exitCode = 1
  }
})
