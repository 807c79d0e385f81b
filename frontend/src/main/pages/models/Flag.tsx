// Small flags drawn from simple shapes, 20 × 14 units.
import type { ReactNode } from 'react';

const W = 20;
const H = 14;

const horizontal = (colours: string[]) =>
  colours.map((fill, i) => <rect key={i} x={0} y={(H / colours.length) * i} width={W} height={H / colours.length} fill={fill} />);
const vertical = (colours: string[]) =>
  colours.map((fill, i) => <rect key={i} x={(W / colours.length) * i} y={0} width={W / colours.length} height={H} fill={fill} />);
const nordic = (field: string, cross: string) => [
  <rect key="f" width={W} height={H} fill={field} />,
  <rect key="v" x={6} width={2.6} height={H} fill={cross} />,
  <rect key="h" y={5.7} width={W} height={2.6} fill={cross} />,
];

function star(cx: number, cy: number, r: number) {
  const points = Array.from({ length: 10 }, (_, i) => {
    const radius = i % 2 === 0 ? r : r * 0.4;
    const angle = -Math.PI / 2 + (i * Math.PI) / 5;
    return `${(cx + radius * Math.cos(angle)).toFixed(2)},${(cy + radius * Math.sin(angle)).toFixed(2)}`;
  });
  return <polygon points={points.join(' ')} fill="#ffffff" />;
}

const DRAWINGS: Record<string, () => ReactNode> = {
  de: () => horizontal(['#000000', '#dd0000', '#ffce00']),
  nl: () => horizontal(['#ae1c28', '#ffffff', '#21468b']),
  ru: () => horizontal(['#ffffff', '#0039a6', '#d52b1e']),
  fr: () => vertical(['#002395', '#ffffff', '#ed2939']),
  it: () => vertical(['#009246', '#ffffff', '#ce2b37']),
  pl: () => horizontal(['#ffffff', '#dc143c']),
  ua: () => horizontal(['#0057b7', '#ffd700']),
  es: () => [<rect key="f" width={W} height={H} fill="#aa151b" />, <rect key="b" y={3.5} width={W} height={7} fill="#f1bf00" />],
  pt: () => [
    <rect key="f" width={W} height={H} fill="#ff0000" />,
    <rect key="l" width={8} height={H} fill="#006600" />,
    <circle key="d" cx={8} cy={7} r={2.8} fill="#ffe800" />,
    <circle key="i" cx={8} cy={7} r={1.5} fill="#ff0000" />,
  ],
  cz: () => [...horizontal(['#ffffff', '#d7141a']), <polygon key="t" points="0,0 9,7 0,14" fill="#11457e" />],
  se: () => nordic('#006aa7', '#fecc00'),
  dk: () => nordic('#c8102e', '#ffffff'),
  tr: () => [
    <rect key="f" width={W} height={H} fill="#e30a17" />,
    <circle key="w" cx={7.6} cy={7} r={3.2} fill="#ffffff" />,
    <circle key="r" cx={8.9} cy={7} r={2.6} fill="#e30a17" />,
    <g key="s">{star(12.6, 7, 1.6)}</g>,
  ],
  gb: () => [
    <rect key="f" width={W} height={H} fill="#012169" />,
    <path key="dw" d="M0,0 L20,14 M20,0 L0,14" stroke="#ffffff" strokeWidth={3} />,
    <path key="dr" d="M0,0 L20,14 M20,0 L0,14" stroke="#c8102e" strokeWidth={1.4} />,
    <path key="cw" d="M10,0 V14 M0,7 H20" stroke="#ffffff" strokeWidth={4.4} />,
    <path key="cr" d="M10,0 V14 M0,7 H20" stroke="#c8102e" strokeWidth={2.4} />,
  ],
};

export function Flag({ code }: { code: string }) {
  const draw = DRAWINGS[code];
  if (!draw) return null;
  const clip = `flagge-${code}`;
  return (
    <svg width={20} height={14} viewBox="0 0 20 14" aria-hidden className="shrink-0">
      <clipPath id={clip}>
        <rect width={W} height={H} rx={2} />
      </clipPath>
      <g clipPath={`url(#${clip})`}>{draw()}</g>
      <rect x={0.25} y={0.25} width={W - 0.5} height={H - 0.5} rx={2} fill="none" stroke="#ffffff33" strokeWidth={0.5} />
    </svg>
  );
}
