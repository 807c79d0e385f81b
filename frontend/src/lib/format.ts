export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const mb = bytes / 1_048_576;
  if (mb < 1024) return `${Math.round(mb)} MB`;
  return `${(mb / 1024).toFixed(1)} GB`;
}

/** A count with German digit grouping: 1.250. */
export const formatCount = (n: number) => n.toLocaleString('de-DE');

/** A figure with one decimal and the German decimal comma: 6,7. */
export const formatDecimal = (n: number) => n.toLocaleString('de-DE', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
